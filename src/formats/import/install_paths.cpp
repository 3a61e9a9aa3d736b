#include "formats/import/install_paths.hpp"

#include <iterator>
#include <vector>

#include "formats/import/ini_text.hpp"

namespace olvex::import::install_paths {

namespace t = olvex::import::ini_text;

ArtPathKey classify_art_path(const std::filesystem::path& install_root, const std::filesystem::path& file) {
    std::filesystem::path examined = file;
    // Component-wise prefix test: "/games/saltmere2" is not under "/games/saltmere".
    std::vector<std::filesystem::path> root_parts;
    for (const auto& part : install_root)
        if (!part.empty()) root_parts.push_back(part);  // skips a trailing separator
    auto file_it = file.begin();
    std::size_t matched = 0;
    for (; matched < root_parts.size() && file_it != file.end(); ++matched, ++file_it)
        if (root_parts[matched] != *file_it) break;
    if (!root_parts.empty() && matched == root_parts.size()) {
        std::filesystem::path rest;
        for (; file_it != file.end(); ++file_it) rest /= *file_it;
        examined = rest;
    }

    ArtPathKey key;
    key.component_count = static_cast<std::size_t>(std::distance(examined.begin(), examined.end()));
    key.lower_path = t::ascii_lower(t::utf8_lossy(examined.string()));
    const std::string& p = key.lower_path;
    const auto has = [&](std::string_view folder) {
        return p.find(std::string(folder) + "/") != std::string::npos ||
               p.find(std::string(folder) + "\\") != std::string::npos;
    };
    if (has("fxart")) key.folder_kind = 0;
    else if (has("maps")) key.folder_kind = 1;
    else if (has("3dart")) key.folder_kind = 2;
    else key.folder_kind = 3;
    return key;
}

std::string map_stem(std::string_view path_text) {
    std::string_view s = t::trim(path_text);
    if (const auto sep = s.find_last_of("/\\"); sep != std::string_view::npos) s = s.substr(sep + 1);
    if (const auto dot = s.rfind('.'); dot != std::string_view::npos) s = s.substr(0, dot);
    return t::ascii_lower(s);
}

}  // namespace olvex::import::install_paths
