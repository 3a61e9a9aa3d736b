#pragma once
// Points moved with the game's exact arithmetic. Each operation returns every
// component or the error naming the first axis that does not fit; never a
// partial result.
#include <array>
#include <cstdint>

#include "base/error.hpp"
#include "world/transform/orientation.hpp"

namespace kelva_world::transform {

using IntPoint = std::array<std::int32_t, 3>;
using FloatPoint = std::array<float, 3>;
using IntOffset = std::array<std::int32_t, 2>;  // horizontal x, z

kelva_base::Result<IntPoint> actor_matrix_transform(const OrientationMatrix& m, const IntPoint& position);
// The same on the transposed matrix: row i of the computation is column i.
kelva_base::Result<IntPoint> actor_matrix_transform_transposed(const OrientationMatrix& m, const IntPoint& position);
kelva_base::Result<FloatPoint> actor_stored_transform(const OrientationMatrix& m, const FloatPoint& point);
kelva_base::Result<IntPoint> actor_model_point(const OrientationMatrix& m, const FloatPoint& vertex,
                                               const IntPoint& position);
kelva_base::Result<IntOffset> offset_rotation(const IntOffset& offset, std::uint32_t angle);
// Steps along the heading; the only transform that truncates.
kelva_base::Result<IntPoint> forward_translation(const IntPoint& point, std::uint32_t angle, std::int32_t distance);
// Single-precision vertex to the script runtime's coordinates with 8 fraction bits.
kelva_base::Result<IntPoint> animation_vertex_q8(const FloatPoint& vertex);

}  // namespace kelva_world::transform
