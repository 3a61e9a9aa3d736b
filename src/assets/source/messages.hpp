#pragma once
// The export and install failures whose words are fixed, one builder per
// template, so every path that raises one says exactly the same thing.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace kelva_assets::source {

// "hud: SYSTEM.INI [3dfx] font_sel: {}" and its font_norm and font_used twins.
enum class HudFontList { Sel, Norm, Used };
kelva_base::Error hud_font_list_error(HudFontList key, std::string_view reader_message);
// "hud: KEYS.INI: {}"
kelva_base::Error hud_keys_ini_error(std::string_view reader_message);
// "hud: KEYS.INI is not UTF-8"
kelva_base::Error hud_keys_ini_not_utf8();
// "function {} absent from VREL386.DEF"
kelva_base::Error function_absent_error(std::string_view function_name);
// "{}: {}": the install check could not make the folder canonical.
kelva_base::Error install_folder_error(const std::filesystem::path& folder, std::string_view io_text);
// "{}: {}; provide --install PATH pointing to your Saltmere installation"
kelva_base::Error install_search_error(const std::filesystem::path& candidate, std::string_view io_text);
// "world {}: world_fogrgb requires three RGB bytes" and its world_wave and world_sunimgrgb twins.
enum class WorldTriple { FogRgb, Wave, SunImgRgb };
kelva_base::Error world_triple_error(std::uint32_t world, WorldTriple key);
// "world {}: invalid map path {}"
kelva_base::Error invalid_map_path_error(std::uint32_t world, std::string_view map_path);

}  // namespace kelva_assets::source
