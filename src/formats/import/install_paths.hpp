#pragma once
// Sort keys for install files (art folder, depth, lower-cased path) and the
// lower-case stem by which map files are matched against the world list.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace olvex::import::install_paths {

struct ArtPathKey {
    std::uint8_t folder_kind = 3;  // 0 FXART, 1 MAPS, 2 3DART, 3 elsewhere
    std::size_t component_count = 0;
    std::string lower_path;
    auto operator<=>(const ArtPathKey&) const = default;
};

// The path is examined relative to the install root when it lies under it,
// else whole.
ArtPathKey classify_art_path(const std::filesystem::path& install_root, const std::filesystem::path& file);

// Trimmed; the part after the last '/' or '\'; cut at its last '.'; ASCII
// lower case. "MAPS\ISLAND.KVX" gives "island".
std::string map_stem(std::string_view path_text);

}  // namespace olvex::import::install_paths
