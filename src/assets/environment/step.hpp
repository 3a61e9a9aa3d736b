#pragma once
// The Environment step of a world export: builds the world's environment
// document from the install's settings files, the sky and sun pictures and the
// world geometry, checks it and writes "{stem}.environment".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/environment/records.hpp"
#include "assets/source/cache_output.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/wld.hpp"
#include "vrel/program.hpp"

namespace kelva_assets::environment {

// What the World geometry step and the scripts builder hand on.
struct EnvironmentInputs {
    std::uint32_t id = 0;              // the world's number
    std::string map;                   // WORLD.INI world_map value
    std::optional<std::string> world;  // terrain file value, when the world has one
    std::array<std::uint8_t, 768> palette{};
    const olvex::import::wld::WldFile* terrain = nullptr;  // parsed terrain, with `world`
    const olvex::import::kvx::KvxMap* map_records = nullptr;
    // The programs of the world's script actors, scanned for flat texture keys;
    // when absent the step builds the world's scripts document for them.
    std::optional<std::vector<const kelva_vrel::Program*>> script_programs;
};

// The SYSTEM.INI [vantle] key lines of `key` (any letter case), in file order.
std::vector<std::string_view> vantle_values(std::string_view system_ini, std::string_view key);

// The document, built and checked but not written.
kelva_base::Result<Environment> build_environment(const kelva_assets::source::OriginalSource& source,
                                                  const EnvironmentInputs& inputs);

kelva_base::Status export_environment(const kelva_assets::source::OriginalSource& source,
                                      const EnvironmentInputs& inputs, std::string_view stem,
                                      kelva_assets::source::ExportOutput& output);

}  // namespace kelva_assets::environment
