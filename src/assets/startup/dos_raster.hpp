#pragma once
// Vertex steps of the DOS-style start-up rasteriser. Every step is a separate
// single-precision operation in the order written: the pictures are compared
// bit for bit.
#include <array>
#include <cstdint>

#include "assets/startup/raster.hpp"
#include "formats/import/splash_le.hpp"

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

using olvex::import::glide_splash::GlideSplash;
using raster::Picture;
using raster::RasterTarget;

// What one draw reads: the frame's three object matrices, the splash and the fade (0..1).
struct SplashScene {
    std::array<Matrix4, 3> matrices{};
    const GlideSplash* splash = nullptr;
    float fade = 1.0f;
};

enum class DrawPass { base = 1, reflection = 2 };

// Fade of frame f of n: rising over the first 3/10, falling over the last fifth.
float fade_factor(std::uint32_t frame, std::uint32_t frame_count);
Matrix4 frame_matrix(const std::array<float, 16>& columns);

// One mesh into the target. Objects 0 and 2 are painted in face order without
// writing depth; object 1 is depth-buffered, and its reflection pass adds the
// environment map over its material-0 faces.
void draw_object(const SplashScene& scene, RasterTarget& target, std::uint32_t object, DrawPass pass);

// Plain 2x2 mean of the 1280x960 target.
Picture downsample(std::uint32_t width, std::uint32_t height, const RasterTarget& target);

// Frame `frame` of the animation as a 640x480 picture. Refuses a frame out of
// range, faces naming missing vertices and empty textures.
kelva_base::Result<Picture> render_splash_frame(const GlideSplash& splash, std::uint32_t frame);

}  // namespace kelva_assets::startup::dos_raster
