#pragma once
// Collision geometry made from the bytes of a 3D or 3DC model file.
#include <cstdint>
#include <span>
#include <vector>

#include "assets/player_export/collision.hpp"
#include "base/error.hpp"
#include "formats/import/model3d.hpp"

namespace kelva_assets::player_export {

// Fixed point (8 fraction bits) to float: centre x, y, z signed, radius unsigned.
std::vector<CollisionSubobject> convert_subobjects(std::vector<olvex::import::model3d::ModelSubobject> subobjects);

// Parsed, converted and checked; the readers' and the check's messages unchanged.
kelva_base::Result<CollisionGeometry> collision_geometry_from_model(std::span<const std::uint8_t> bytes);

}  // namespace kelva_assets::player_export
