#pragma once
// Read-only questions the exports ask of a loaded map: the lights of one world in
// grid-cell order, and the FLAT attribute entry of one texture image.
#include <cstdint>
#include <vector>

#include "formats/import/kvx/kvx_container.hpp"

namespace olvex::import::kvx {

// Cell of a 128 x 128 grid of 512-unit cells; only bits 9..15 of each coordinate count.
std::uint16_t grid_cell_key(std::int32_t x, std::int32_t z);

// Active lights (active byte exactly 1) of one world: cells opened by static models
// first, then cells in first-use order among the lights; later lights first within a cell.
std::vector<const MpslRecord*> lights_for_world(const KvxMap& map, std::uint32_t world_id);

// The first FLAT entry of archive key >> 7 and image key & 0x7F, or null.
const FlatAttribute* find_flat_attribute(const KvxMap& map, std::uint16_t key);

}  // namespace olvex::import::kvx
