#include "assets/sound/records.hpp"

#include <fmt/core.h>

namespace kelva_assets::sound {

using kelva_base::Error;
using kelva_base::Result;

std::uint8_t repetitions_from_byte(std::uint8_t stored) {
    if (stored == 255) return 0;
    if (stored == 0) return 1;
    return stored;
}

Result<SurfaceSounds> validate_surface_sounds(std::vector<SurfaceRow> rows) {
    if (rows.size() != kSurfaceRows)
        return Error("sounds/bank.sounds surface_sounds: expected 12 rows; re-export sound assets");
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].size() != kSurfaceRowLength)
            return Error(fmt::format("sounds/bank.sounds surface_sounds[{}]: expected 256 entries; re-export sound assets", r));
    SurfaceSounds table;
    table.rows_ = std::move(rows);
    return table;
}

Result<std::vector<SurfaceRow>> surface_rows(const olvex::import::surface_ini::SurfaceIni& table, std::size_t first,
                                             std::size_t end) {
    std::vector<SurfaceRow> rows;
    for (std::size_t r = first; r < end; ++r) {
        if (r >= table.sound_remaps.size()) return Error(fmt::format("SURFACE.INI: missing parsed surface row {}", r));
        rows.emplace_back(table.sound_remaps[r].begin(), table.sound_remaps[r].end());
    }
    return rows;
}

Result<SurfaceSounds> surface_sounds_from_ini(std::string_view text) {
    KELVA_TRY_ASSIGN(auto table, olvex::import::surface_ini::parse_surface_ini(text));
    KELVA_TRY_ASSIGN(auto rows, surface_rows(table, 0, kSurfaceRows));
    return validate_surface_sounds(std::move(rows));
}

}  // namespace kelva_assets::sound
