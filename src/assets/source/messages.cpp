#include "assets/source/messages.hpp"

#include "base/utf8.hpp"

#include <string>

using kelva_base::Error;

namespace kelva_assets::source {

Error hud_font_list_error(HudFontList key, std::string_view reader_message) {
    const char* name = key == HudFontList::Sel ? "font_sel" : key == HudFontList::Norm ? "font_norm" : "font_used";
    return Error("hud: SYSTEM.INI [3dfx] " + std::string(name) + ": " + std::string(reader_message));
}

Error hud_keys_ini_error(std::string_view reader_message) { return Error("hud: KEYS.INI: " + std::string(reader_message)); }

Error hud_keys_ini_not_utf8() { return Error("hud: KEYS.INI is not UTF-8"); }

Error function_absent_error(std::string_view function_name) {
    return Error("function " + std::string(function_name) + " absent from VREL386.DEF");
}

Error install_folder_error(const std::filesystem::path& folder, std::string_view io_text) {
    return Error(folder.string() + ": " + std::string(io_text));
}

Error install_search_error(const std::filesystem::path& candidate, std::string_view io_text) {
    return Error(candidate.string() + ": " + std::string(io_text) +
                 "; provide --install PATH pointing to your Saltmere installation");
}

Error world_triple_error(std::uint32_t world, WorldTriple key) {
    const char* tail = key == WorldTriple::FogRgb ? "world_fogrgb requires three RGB bytes"
                       : key == WorldTriple::Wave ? "world_wave requires three parameters"
                                                  : "world_sunimgrgb requires three RGB bytes";
    return Error("world " + std::to_string(world) + ": " + tail);
}

Error invalid_map_path_error(std::uint32_t world, std::string_view map_path) {
    return Error("world " + std::to_string(world) + ": invalid map path " + kelva_base::clip_for_message(map_path));
}

}  // namespace kelva_assets::source
