#pragma once
// Named roots of asset paths and the paths themselves: "cache://W.scripts" is
// the file W.scripts under the folder registered as "cache". A path never
// leaves its root: paths built from data are checked before they touch a file.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace kelva_engine::assets {

struct AssetSources {
    std::map<std::string, std::string> roots;  // name -> absolute folder (UTF-8)
};

struct AssetPath {
    std::string source;
    std::string path;   // '/'-separated, relative to the source's root
    std::string label;  // a part inside the file, or empty
    bool operator==(const AssetPath&) const = default;
    // "source://path", with "#label" when there is one.
    std::string display() const;
};

// "source://path[#label]"; fails for a text without a source.
kelva_base::Result<AssetPath> parse_asset_path(std::string_view text);

// Checks that `path` stays inside its root: not empty, no empty, "." or ".."
// component, no backslash, colon (drive letter or scheme) or NUL byte.
kelva_base::Status check_confined(std::string_view path);

// The file of an asset path: its source must be registered and the path confined.
kelva_base::Result<std::filesystem::path> resolve(const AssetSources& sources, const AssetPath& path);

}  // namespace kelva_engine::assets
