#pragma once
// Collision models of the map's live objects and of its rope ends.
#include <cstdint>
#include <string_view>

#include "assets/player_export/collision.hpp"
#include "assets/player_export/collision_model.hpp"
#include "base/error.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/original_registry/original_registry.hpp"
#include "formats/import/rob.hpp"

namespace kelva_assets::player_export {

// The geometry a model path stands for: a standalone 3D or 3DC file of its stem
// when all such files agree, else the world archive's segment of that stem.
kelva_base::Result<CollisionGeometry> select_collision_geometry(std::string_view path, std::string_view stem,
                                                              const olvex::import::original_registry::OriginalRegistry& registry,
                                                              const olvex::import::rob::RobArchive& archive);

kelva_base::Result<ActorCollisionModels> actor_collision_models(const olvex::import::kvx::KvxMap& map,
                                                               const olvex::import::original_registry::OriginalRegistry& registry,
                                                               const olvex::import::rob::RobArchive& archive,
                                                               std::uint32_t world);

}  // namespace kelva_assets::player_export
