#pragma once
// The Animations step of a world export: the world's scripts document and its
// animations document, written beside the scene file.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/source/art_sources.hpp"
#include "assets/source/cache_output.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"
#include "base/json.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/kvx/kvx_positioning.hpp"
#include "formats/import/model3d.hpp"

namespace kelva_assets::animation_export {

using olvex::import::kvx::positioning::PlacedModel;

struct AnimationExportResult {
    std::optional<std::string> weapon_archive;  // absent when the world has no weapon
    std::set<std::string> weapon_models;
    bool operator==(const AnimationExportResult&) const = default;
};

// Where the step finds a model by name: among the placed models, standalone
// files and every archive; or, for weapon models, in the weapon archive only.
struct ModelLookups {
    std::function<kelva_base::Result<olvex::import::model3d::Model3d>(
        const std::string& name, const std::vector<PlacedModel>& placed, const source::OriginalRegistry& registry)>
        resolve;
    std::function<kelva_base::Result<olvex::import::model3d::Model3d>(
        const std::string& name, const source::OriginalRegistry& registry, const std::optional<std::string>& archive)>
        archive;
};

// The model names the world's animations need, in byte order (weapons as
// written, the rest as upper-case stems). Fails on a map metadata without
// actors or a RAAN entry without a text path.
kelva_base::Result<std::set<std::string>> needed_models(const olvex::import::kvx::KvxMap& map,
                                                        const kelva_base::json::Value& metadata,
                                                        const std::set<std::string>& weapon_models,
                                                        const std::vector<PlacedModel>& placed);

kelva_base::Result<AnimationExportResult> export_animations(const olvex::import::kvx::KvxMap& map,
                                                            const std::vector<PlacedModel>& placed,
                                                            const source::OriginalRegistry& registry,
                                                            std::uint32_t world, const source::OriginalSource& source,
                                                            std::string_view scene_file, source::ExportOutput& target,
                                                            const ModelLookups& lookups);

}  // namespace kelva_assets::animation_export
