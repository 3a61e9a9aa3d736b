#pragma once
// Actor orientation matrices in the game's exact arithmetic: successive
// rotation about Y, X, Z with the matrix stored in single precision between
// axes, or all nine entries in closed form.
#include <array>
#include <cstdint>

namespace kelva_world::transform {

struct MatrixRow {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct OrientationMatrix {
    MatrixRow r0, r1, r2;
    static OrientationMatrix identity() { return {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}; }
    const MatrixRow& row(int i) const { return i == 0 ? r0 : i == 1 ? r1 : r2; }
};

// Rotations about the x, y and z axes, in that order; low 11 bits used.
struct AxisAngles {
    std::uint16_t x = 0, y = 0, z = 0;
};

// The identity rotated by rotate_matrix_by_angles.
OrientationMatrix rotation_matrix(AxisAngles angles);
// Successive rotation, each element the two exact products summed once in extended precision.
void rotate_matrix_by_angles(OrientationMatrix& m, AxisAngles angles);
// Successive rotation with each product rounded to single precision before the sum.
void rotate_matrix_by_angles_rounded(OrientationMatrix& m, AxisAngles angles);
// Closed form from negated-index lookups, products kept in extended precision.
OrientationMatrix closed_form_rotation_matrix(AxisAngles angles);
// Closed form from direct-index lookups with three single-precision temporaries.
OrientationMatrix closed_form_rotation_matrix_rounded(AxisAngles angles);

}  // namespace kelva_world::transform
