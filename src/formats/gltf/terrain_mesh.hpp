#pragma once
// The world's 256 x 256 terrain grid as glTF primitives, one per terrain texture.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/import/error.hpp"
#include "formats/gltf/primitives.hpp"

namespace olvex::gltf {

inline constexpr std::size_t kTerrainPoints = 256;
inline constexpr std::size_t kTerrainCells = 255;
inline constexpr std::size_t kQuadrantSide = 128;
inline constexpr std::size_t kQuadrantPlane = kQuadrantSide * kQuadrantSide;

// The terrain heights, indexed by the low 7 bits of a height code.
extern const std::array<std::uint16_t, 128> kTerrainHeights;

// A world-file section: four 128 x 128 maps from its first byte (heights first,
// texture codes third). The four sections are top-left, top-right, bottom-left,
// bottom-right.
using TerrainSection = std::span<const std::uint8_t>;

// Fails only when a section is too short to hold its first three maps.
OlvexResult<std::vector<PrimitiveBuffers>> build_terrain_primitives(const std::array<TerrainSection, 4>& sections,
                                                                    std::uint16_t texture_set);

// Two unnormalised normals per cell, cells in row order.
std::vector<std::array<Vec3, 2>> terrain_face_normals(std::span<const Vec3> points, std::size_t row_stride,
                                                      std::size_t cells_per_side);
// One unit normal per grid point, from the face normals of the cells around it.
std::vector<Vec3> terrain_vertex_normals(std::span<const std::array<Vec3, 2>> face_normals, std::size_t points_per_side,
                                         std::size_t cells_per_side);
void push_terrain_vertex(PrimitiveBuffers& primitive, const Vec3& position, const Vec3& normal, const Vec2& uv);

}  // namespace olvex::gltf
