#pragma once
// The collision scene of a world: its static placements and their models, the
// live and rope models, the visibility tree and the sphere object scale.
#include <cstdint>
#include <string>

#include "assets/player_export/collision.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/original_registry/original_registry.hpp"
#include "formats/import/pvo.hpp"

namespace kelva_assets::player_export {

// The stem of WORLD.INI's map file name: its last part before the last '.';
// none for "", ".", ".." or a part whose only '.' leads.
std::optional<std::string> map_stem(std::string_view map_file);

// Root centre (header words at offsets 24, 28, 32) and half extent (offset 36) with the nodes.
kelva_base::Result<ModelVisibility> model_visibility(std::string_view label, const olvex::import::pvo::Pvo& octree);

// `texture_surfaces` is left for the player document to fill.
kelva_base::Result<CollisionScene> export_collision_scene(const kelva_assets::source::OriginalSource& source,
                                                          std::uint32_t world, const olvex::import::kvx::KvxMap& map,
                                                          const olvex::import::original_registry::OriginalRegistry& registry);

}  // namespace kelva_assets::player_export
