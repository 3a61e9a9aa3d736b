#include "engine/assets/sources.hpp"

#include <fmt/format.h>

namespace kelva_engine::assets {

std::string AssetPath::display() const {
    return label.empty() ? fmt::format("{}://{}", source, path) : fmt::format("{}://{}#{}", source, path, label);
}

kelva_base::Result<AssetPath> parse_asset_path(std::string_view text) {
    const auto scheme = text.find("://");
    if (scheme == std::string_view::npos || scheme == 0)
        return kelva_base::Error(fmt::format("asset path {:?} names no source", text));
    AssetPath out;
    out.source = std::string(text.substr(0, scheme));
    std::string_view rest = text.substr(scheme + 3);
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        out.label = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    out.path = std::string(rest);
    return out;
}

kelva_base::Status check_confined(std::string_view path) {
    auto refuse = [&](std::string_view why) {
        return kelva_base::Error(fmt::format("asset path {:?} {}", path, why));
    };
    if (path.empty()) return refuse("is empty");
    for (char c : path) {
        if (c == '\\' || c == ':' || c == '\0') return refuse("holds a separator, drive or scheme character");
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty()) return refuse("has an empty part or leaves its root");
        if (part == "." || part == "..") return refuse("leaves its root");
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return {};
}

kelva_base::Result<std::filesystem::path> resolve(const AssetSources& sources, const AssetPath& path) {
    auto root = sources.roots.find(path.source);
    if (root == sources.roots.end())
        return kelva_base::Error(fmt::format("asset source {:?} is not registered", path.source));
    KELVA_TRY(check_confined(path.path));
    return std::filesystem::path(root->second) / std::filesystem::path(path.path);
}

}  // namespace kelva_engine::assets
