#pragma once
// Vertex steps of the DOS-style start-up rasteriser. Every step is a separate
// single-precision operation in the order written: the pictures are compared
// bit for bit.
#include <array>

namespace kelva_assets::startup::dos_raster {

// x, y in target pixels; u, v in texels; q the reciprocal depth; c0..c2 the
// normal on input to shade_triangle and the colour (0..255) after it.
struct RasterVertex {
    float x = 0, y = 0, u = 0, v = 0, q = 0, c0 = 0, c1 = 0, c2 = 0;
    bool operator==(const RasterVertex&) const = default;
};

struct QuadCorner {
    float x = 0, y = 0, z = 0, u = 0, v = 0;
};

// Four columns: P = ((x * c0 + y * c1) + z * c2) + c3.
using Matrix4 = std::array<std::array<float, 4>, 4>;

// One fixed light along (1, 1, 1): grey = (1 - 0.57735 * ((nx + ny) + nz)) * 255 * 0.5,
// clamped to 0..255, into all three colour fields. With `environment_map` the
// normal also picks the texel (nx * 128 + 128, ny * 128 + 128).
std::array<RasterVertex, 3> shade_triangle(const std::array<RasterVertex, 3>& vertices, bool environment_map);

// Projects each corner from the eye onto the plane z = p and maps it onto the
// 1280x960 target around (640, 480), the vertical axis flipped. A corner level
// with the eye divides by zero; the result is passed on for clipping to decide.
std::array<RasterVertex, 4> project_quad(const std::array<QuadCorner, 4>& corners, const Matrix4& model,
                                         const std::array<float, 3>& eye, float plane);

}  // namespace kelva_assets::startup::dos_raster
