#pragma once
// Finding a model by name in the install: the world's placed models, the
// standalone 3D/3DC files, then the models embedded in ROB archives.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/source/art_sources.hpp"
#include "base/error.hpp"
#include "formats/import/kvx/kvx_positioning.hpp"
#include "formats/import/model3d.hpp"

namespace kelva_assets::animation_export {

// An owned copy, so whoever changes it never touches the scene's own model.
kelva_base::Result<olvex::import::model3d::Model3d> resolve_model(
    const std::string& name, const std::vector<olvex::import::kvx::positioning::PlacedModel>& placed,
    const source::OriginalRegistry& registry);

// With an archive path only that archive is searched (weapon models).
kelva_base::Result<olvex::import::model3d::Model3d> archive_model(const std::string& name,
                                                                  const source::OriginalRegistry& registry,
                                                                  const std::optional<std::string>& archive);

}  // namespace kelva_assets::animation_export
