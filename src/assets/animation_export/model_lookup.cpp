#include "assets/animation_export/model_lookup.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "formats/import/ini_text.hpp"
#include "formats/import/rob.hpp"

namespace kelva_assets::animation_export {

using kelva_base::Error;
using kelva_base::Result;
using olvex::import::ini_text::equals_ascii_nocase;
using olvex::import::model3d::Model3d;
using Kind = source::OriginalFileKind;

namespace {

Result<Model3d> parse_model(const std::vector<std::uint8_t>& bytes, std::string context) {
    auto parsed = olvex::import::model3d::parse_model3d(bytes);
    if (!parsed) return parsed.error().to_error().context(std::move(context));
    return std::move(*parsed);
}

}  // namespace

Result<Model3d> resolve_model(const std::string& name,
                              const std::vector<olvex::import::kvx::positioning::PlacedModel>& placed,
                              const source::OriginalRegistry& registry) {
    for (const auto& model : placed)
        if (equals_ascii_nocase(model.name, name)) return model.model;
    if (const auto* entry = source::preferred_registered(registry, name, {Kind::Model3d, Kind::Model3dc})) {
        const std::string path = entry->path.generic_string();
        if (!entry->bytes) return Error(fmt::format("model bytes absent: {}", path));
        return parse_model(*entry->bytes, path);
    }
    return archive_model(name, registry, std::nullopt);
}

Result<Model3d> archive_model(const std::string& name, const source::OriginalRegistry& registry,
                              const std::optional<std::string>& archive) {
    std::optional<std::vector<std::uint8_t>> chosen;
    std::string last_archive;
    for (const auto& [key, entry] : registry.entries) {
        if (entry.kind != Kind::Rob) continue;
        std::string path = entry.path.generic_string();
        std::replace(path.begin(), path.end(), '\\', '/');
        if (archive && !equals_ascii_nocase(path, *archive)) continue;
        if (!entry.bytes) return Error(fmt::format("model bytes absent: {}", path)).context(path);
        auto parsed = olvex::import::rob::parse_rob(*entry.bytes);
        if (!parsed) return parsed.error().to_error().context(path);
        last_archive = path;
        for (const auto& segment : parsed->segments) {
            // A name longer than the segment's field never matches.
            if (!equals_ascii_nocase(olvex::import::rob::segment_name(segment), name)) continue;
            const bool embedded = segment.type == 0 || segment.type == 256;
            if (embedded && segment.data_size != 0) {
                if (!chosen) {
                    chosen = segment.data;
                } else if (*chosen != segment.data) {
                    return Error(fmt::format("model {}: conflicting archive payloads; archive selection unsupported",
                                             name));
                }
            } else if (segment.type == 512) {
                return Error(fmt::format("{}: model {} references a missing standalone 3DC", path, name));
            } else {
                return Error(fmt::format("{}: model {} has unsupported archive segment type {}", path, name,
                                         segment.type));
            }
        }
    }
    if (!chosen) return Error(fmt::format("model {}: no standalone, placed or embedded model", name));
    return parse_model(*chosen, fmt::format("{}: model {}", last_archive, name));
}

}  // namespace kelva_assets::animation_export
