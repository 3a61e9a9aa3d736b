#include "world/transform/vector_transform.hpp"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/json.hpp"
#include "world/transform/angle_table.hpp"

namespace kelva_world::transform {

namespace {

using kelva_base::Error;
using kelva_base::IntRounding;
using X = ExtendedFloat;

X wide(float v) { return X::from_f32(v); }

std::optional<std::int32_t> nearest(float v) { return kelva_base::checked_f32_to_i32(v, IntRounding::NearestEven); }

// Shortest form that reads back, whole values with ".0".
std::string float_text(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    std::string out;
    kelva_base::json::append_f32(out, v);
    return out;
}

template <std::size_t N>
std::string list_text(const std::array<std::int32_t, N>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < N; ++i) out += (i ? ", " : "") + std::to_string(values[i]);
    return out + "]";
}

std::string list_text(const std::array<float, 3>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < 3; ++i) out += (i ? ", " : "") + float_text(values[i]);
    return out + "]";
}

// ((r.x * p0) + (r.y * p1)) + (r.z * p2), the grouping binding.
float row_dot(const FloatPoint& row, const std::array<X, 3>& p) {
    return (((wide(row[0]) * p[0]) + (wide(row[1]) * p[1])) + (wide(row[2]) * p[2])).to_f32();
}

std::array<FloatPoint, 3> rows_of(const OrientationMatrix& m) {
    return {{{m.r0.x, m.r0.y, m.r0.z}, {m.r1.x, m.r1.y, m.r1.z}, {m.r2.x, m.r2.y, m.r2.z}}};
}

std::array<FloatPoint, 3> columns_of(const OrientationMatrix& m) {
    return {{{m.r0.x, m.r1.x, m.r2.x}, {m.r0.y, m.r1.y, m.r2.y}, {m.r0.z, m.r1.z, m.r2.z}}};
}

kelva_base::Result<IntPoint> matrix_transform(const std::array<FloatPoint, 3>& rows, const IntPoint& position) {
    const std::array<X, 3> p = {integer_via_single(position[0]), integer_via_single(position[1]),
                                integer_via_single(position[2])};
    IntPoint out{};
    for (int i = 0; i < 3; ++i) {
        auto v = nearest(row_dot(rows[i], p));
        if (!v)
            return Error(fmt::format("actor matrix transform axis {}: position {} with row {} cannot convert to i32", i,
                                     list_text(position), list_text(rows[i])));
        out[i] = *v;
    }
    return out;
}

}  // namespace

kelva_base::Result<IntPoint> actor_matrix_transform(const OrientationMatrix& m, const IntPoint& position) {
    return matrix_transform(rows_of(m), position);
}

kelva_base::Result<IntPoint> actor_matrix_transform_transposed(const OrientationMatrix& m, const IntPoint& position) {
    return matrix_transform(columns_of(m), position);
}

kelva_base::Result<FloatPoint> actor_stored_transform(const OrientationMatrix& m, const FloatPoint& point) {
    for (float v : point)
        if (!std::isfinite(v)) return Error("actor stored transform: nonfinite position");
    const std::array<X, 3> p = {wide(point[0]), wide(point[1]), wide(point[2])};
    const auto rows = rows_of(m);
    FloatPoint out{};
    for (int i = 0; i < 3; ++i) {
        out[i] = row_dot(rows[i], p);
        if (!std::isfinite(out[i]))
            return Error(fmt::format("actor stored transform axis {}: nonfinite result for {}", i, list_text(point)));
    }
    return out;
}

kelva_base::Result<IntPoint> actor_model_point(const OrientationMatrix& m, const FloatPoint& vertex,
                                               const IntPoint& position) {
    KELVA_TRY_ASSIGN(FloatPoint t, actor_stored_transform(m, vertex));
    IntPoint out{};
    for (int i = 0; i < 3; ++i) {
        // The position is widened directly, not through single precision.
        auto v = nearest((X::from_i32(position[i]) + wide(t[i])).to_f32());
        if (!v)
            return Error(fmt::format("actor model point axis {}: vertex {} at {} cannot convert to i32", i,
                                     list_text(vertex), list_text(position)));
        out[i] = *v;
    }
    return out;
}

kelva_base::Result<IntOffset> offset_rotation(const IntOffset& offset, std::uint32_t angle) {
    const X x = integer_via_single(offset[0]);
    const X z = integer_via_single(offset[1]);
    auto [s, c] = sin_cos_negated(angle);
    const float values[2] = {((x * c) + (z * s)).to_f32(), ((z * c) - (x * s)).to_f32()};
    IntOffset out{};
    for (int i = 0; i < 2; ++i) {
        auto v = nearest(values[i]);
        if (!v) return Error(fmt::format("offset rotation axis {}: {} cannot convert to i32", i, list_text(offset)));
        out[i] = *v;
    }
    return out;
}

kelva_base::Result<IntPoint> forward_translation(const IntPoint& point, std::uint32_t angle, std::int32_t distance) {
    const X d = X::from_i32(distance);
    auto [s, c] = sin_cos_negated(angle);
    IntPoint out = point;
    const std::pair<int, X> axes[] = {{0, s}, {2, c}};
    for (const auto& [axis, factor] : axes) {
        float v = ((d * factor) + integer_via_single(point[axis])).to_f32();
        auto r = kelva_base::checked_f32_to_i32(v, IntRounding::TowardZero);
        if (!r)
            return Error(fmt::format("forward translation axis {}: coordinate {} cannot convert to i32", axis,
                                     point[axis]));
        out[axis] = *r;
    }
    return out;
}

kelva_base::Result<IntPoint> animation_vertex_q8(const FloatPoint& vertex) {
    IntPoint out{};
    for (int i = 0; i < 3; ++i) {
        auto v = nearest(kelva_base::f32_mul(vertex[i], 256.0f));
        if (!v)
            return Error(fmt::format("animation vertex axis {}: position {} cannot convert to runtime Q8 i32", i,
                                     list_text(vertex)));
        out[i] = *v;
    }
    return out;
}

}  // namespace kelva_world::transform
