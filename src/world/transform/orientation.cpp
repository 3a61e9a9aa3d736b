#include "world/transform/orientation.hpp"

#include "world/transform/angle_table.hpp"

namespace kelva_world::transform {

namespace {

using X = ExtendedFloat;

X wide(float v) { return X::from_f32(v); }

// A product as the game forms it: kept in extended precision, or stored to a
// single-precision temporary first.
struct KeepProduct {
    X operator()(X a, X b) const { return a * b; }
};
struct RoundProduct {
    X operator()(X a, X b) const { return wide((a * b).to_f32()); }
};

// One axis step on one row: both new elements are computed from the row before the step.
template <class Product>
void rotate_row(MatrixRow& row, int axis, X s, X c, Product product) {
    const X x = wide(row.x), y = wide(row.y), z = wide(row.z);
    switch (axis) {
        case 0:  // about X
            row.y = (product(y, c) + product(z, s)).to_f32();
            row.z = (product(z, c) - product(y, s)).to_f32();
            break;
        case 1:  // about Y
            row.x = (product(x, c) - product(z, s)).to_f32();
            row.z = (product(z, c) + product(x, s)).to_f32();
            break;
        default:  // about Z
            row.x = (product(x, c) + product(y, s)).to_f32();
            row.y = (product(y, c) - product(x, s)).to_f32();
            break;
    }
}

template <class Product>
void rotate(OrientationMatrix& m, AxisAngles angles, Product product) {
    struct Step { int axis; std::uint16_t angle; };
    const Step steps[] = {{1, angles.y}, {0, angles.x}, {2, angles.z}};
    for (const Step& step : steps) {
        auto [s, c] = sin_cos_negated(step.angle);
        rotate_row(m.r0, step.axis, s, c, product);
        rotate_row(m.r1, step.axis, s, c, product);
        rotate_row(m.r2, step.axis, s, c, product);
    }
}

}  // namespace

void rotate_matrix_by_angles(OrientationMatrix& m, AxisAngles angles) { rotate(m, angles, KeepProduct{}); }

void rotate_matrix_by_angles_rounded(OrientationMatrix& m, AxisAngles angles) { rotate(m, angles, RoundProduct{}); }

OrientationMatrix rotation_matrix(AxisAngles angles) {
    OrientationMatrix m = OrientationMatrix::identity();
    rotate_matrix_by_angles(m, angles);
    return m;
}

OrientationMatrix closed_form_rotation_matrix(AxisAngles angles) {
    auto [s0, c0] = sin_cos_negated(angles.x);
    auto [s1, c1] = sin_cos_negated(angles.y);
    auto [s2, c2] = sin_cos_negated(angles.z);
    OrientationMatrix m;
    m.r0.x = (((s0 * s2) * s1) + (c2 * c1)).to_f32();
    m.r0.y = ((-s2) * c0).to_f32();
    m.r0.z = (((s0 * s2) * c1) - (s1 * c2)).to_f32();
    m.r1.x = ((s2 * c1) - ((s0 * s1) * c2)).to_f32();
    m.r1.y = (c2 * c0).to_f32();
    m.r1.z = (((-s2) * s1) - ((c2 * s0) * c1)).to_f32();
    m.r2.x = (c0 * s1).to_f32();
    m.r2.y = s0.to_f32();
    m.r2.z = (c0 * c1).to_f32();
    return m;
}

OrientationMatrix closed_form_rotation_matrix_rounded(AxisAngles angles) {
    auto [s0, c0] = sin_cos_direct(angles.x);
    auto [s1, c1] = sin_cos_direct(angles.y);
    auto [s2, c2] = sin_cos_direct(angles.z);
    const X a = wide((s0 * c1).to_f32());
    const X b = wide((s1 * c2).to_f32());
    const X c = wide((s2 * s1).to_f32());
    OrientationMatrix m;
    m.r0.x = ((c2 * c1) + (s0 * c)).to_f32();
    m.r0.y = ((-s2) * c0).to_f32();
    m.r0.z = ((s2 * a) - b).to_f32();
    m.r1.x = ((s2 * c1) - (s0 * b)).to_f32();
    m.r1.y = (c2 * c0).to_f32();
    m.r1.z = ((-c) - (c2 * a)).to_f32();
    m.r2.x = (c0 * s1).to_f32();
    m.r2.y = s0.to_f32();
    m.r2.z = (c0 * c1).to_f32();
    return m;
}

}  // namespace kelva_world::transform
