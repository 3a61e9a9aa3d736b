#include "formats/import/fog_ini.hpp"

#include "formats/import/ini_text.hpp"
#include "formats/import/player_settings.hpp"

namespace olvex::import::fog_ini {

kelva_base::Result<FogTable> parse_fog_ini(std::string_view text) {
    const kelva_base::Error failure("FOG.INI: expected increasing index/density pairs ending with 63");
    const auto tokens = player_settings::ini_value_items(text);
    if (tokens.size() < 3 || tokens.size() % 2 == 0 || tokens.back() != "63") return failure;

    FogTable table{};
    std::uint64_t previous_index = 0;
    std::uint8_t previous_density = 0;
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) {
        const auto index = ini_text::parse_u64(tokens[i]);
        const auto density = ini_text::parse_u8(tokens[i + 1]);
        if (!index || !density || *index > 62) return failure;
        if (i > 0) {
            if (*index <= previous_index) return failure;
            for (std::uint64_t e = previous_index; e < *index; ++e) table[e] = previous_density;
        }
        previous_index = *index;
        previous_density = *density;
    }
    for (std::uint64_t e = previous_index; e <= 62; ++e) table[e] = previous_density;
    return table;
}

}  // namespace olvex::import::fog_ini
