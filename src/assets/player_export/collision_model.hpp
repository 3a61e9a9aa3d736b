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

#include <map>
#include <string>

#include "formats/import/original_registry/original_registry.hpp"
#include "formats/import/rob.hpp"

namespace kelva_assets::player_export {

// Segments by upper-cased name; the first segment of a name wins.
using SegmentMap = std::map<std::string, const olvex::import::rob::RobSegment*>;
SegmentMap segment_map(const olvex::import::rob::RobArchive& archive);

// A placement's model from the world archive, or from the external 3DC file
// its segment names; `archive_path` names the archive in messages.
kelva_base::Result<StaticCollisionModel> load_static_model(const SegmentMap& segments, std::string_view archive_path,
                                                           std::string_view name,
                                                           const olvex::import::original_registry::OriginalRegistry& registry);

}  // namespace kelva_assets::player_export
