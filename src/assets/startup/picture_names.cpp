#include "assets/startup/picture_names.hpp"

#include "formats/import/ini_text.hpp"

namespace kelva_assets::startup {

namespace {

std::string two_digits(std::uint32_t n) {
    std::string s = std::to_string(n);
    if (s.size() < 2) s.insert(0, 1, '0');
    return s;
}

bool numbered_missing(const source::ExportOutput& output, std::string_view folder, std::string_view prefix,
                      std::uint32_t first, std::uint32_t end) {
    for (std::uint32_t n = first; n < end; ++n) {
        std::string path = folder.empty() ? std::string() : std::string(folder) + "/";
        path += std::string(prefix) + two_digits(n) + ".png";
        if (!output.exists(path)) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> overlay_picture_name(std::string_view path, std::uint32_t frame) {
    const auto sep = path.find_first_of("/\\");
    if (sep == std::string_view::npos || !olvex::import::ini_text::equals_ascii_nocase(path.substr(0, sep), "system"))
        return std::nullopt;
    const std::string_view rest = path.substr(sep + 1);
    const auto dot = rest.rfind('.');
    if (dot == std::string_view::npos || !olvex::import::ini_text::equals_ascii_nocase(rest.substr(dot + 1), "gxa"))
        return std::nullopt;
    if (frame > 65535) return std::nullopt;
    const std::string stem = olvex::import::ini_text::ascii_lower(rest.substr(0, dot));
    if (stem.empty()) return std::nullopt;
    for (char c : stem)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return std::nullopt;
    return "overlay/" + stem + "-" + two_digits(frame) + ".png";
}

std::optional<std::string> overlay_frame_picture_name(std::string_view path, std::uint32_t frame, std::uint32_t sub_frame) {
    auto name = overlay_picture_name(path, frame);
    if (!name || sub_frame > 65535) return std::nullopt;
    name->resize(name->size() - 4);  // ".png"
    return *name + "+" + std::to_string(sub_frame) + ".png";
}

bool any_splash_missing(const source::ExportOutput& output, std::string_view folder, std::uint32_t first, std::uint32_t end) {
    return numbered_missing(output, folder, "splash-", first, end);
}

bool any_dos_splash_missing(const source::ExportOutput& output, std::string_view folder, std::uint32_t first,
                            std::uint32_t end) {
    return numbered_missing(output, folder, "splash-dos-", first, end);
}

}  // namespace kelva_assets::startup
