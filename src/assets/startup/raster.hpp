#pragma once
// Software rasteriser of the accelerator's Windows splash, and the pieces both
// splash rasterisers share: the 2x supersampled target, triangle coverage, the
// wrapped bilinear texel fetch and the box filter. Everything is single
// precision, one rounding per operation in the order written, so the pictures
// repeat bit for bit on every build.
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/source/cache_output.hpp"
#include "base/error.hpp"
#include "formats/import/glide_splash_dll/splash_animation.hpp"

namespace kelva_assets::startup::raster {

using olvex::import::glide_splash::SplashTexture;
using olvex::import::glide_splash::SplashVertex;
using WindowsSplash = olvex::import::glide_splash_dll::SplashAnimation;
using WindowsSplashDraw = olvex::import::glide_splash_dll::SplashDraw;

inline constexpr std::uint32_t kTargetWidth = 1280;
inline constexpr std::uint32_t kTargetHeight = 960;
inline constexpr std::uint32_t kPictureWidth = 640;
inline constexpr std::uint32_t kPictureHeight = 480;

// RGBA8, row-major.
struct Picture {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    source::RgbaPicture view() const { return {rgba, width, height}; }
    bool operator==(const Picture&) const = default;
};

// Colour as R, G, B floats on the 0..255 scale and reciprocal depth (larger is nearer), both cleared to 0.
struct RasterTarget {
    std::vector<float> colour = std::vector<float>(std::size_t{kTargetWidth} * kTargetHeight * 3, 0.0f);
    std::vector<float> depth = std::vector<float>(std::size_t{kTargetWidth} * kTargetHeight, 0.0f);
};

using Rgb = std::array<float, 3>;

// One texel of the wrapped texture: floor coordinates saturated to i32 (NaN to 0),
// plus du / dv, reduced with the Euclidean remainder. The texture must be non-empty.
Rgb sample_texel(std::array<float, 2> floor_coords, const SplashTexture& texture, int du, int dv);
// Bilinear value at (s, t), where 256 spans the texture's larger side.
Rgb bilinear_texel(const SplashTexture& texture, float s, float t);
// Texture sizes non-zero and pixel bytes present for every texel.
kelva_base::Status check_texture(const SplashTexture& texture, std::string_view what);

// Mean of each 2x2 block of the target times `factor` (0.25 for a plain mean),
// clamped to 0..255 and truncated; alpha 255.
Picture downsample(std::uint32_t width, std::uint32_t height, const RasterTarget& target, float factor);

// Saturating conversion of a float bound: NaN and negatives give 0.
std::uint32_t bound_to_unsigned(float v);

struct ScreenCorner {
    float x = 0, y = 0, iz = 0, u = 0, v = 0;
};

struct Coverage {
    std::size_t index = 0;  // y * 1280 + x
    float w0 = 0, w1 = 0, w2 = 0;
    float depth = 0;  // interpolated reciprocal depth
    float s = 0, t = 0;  // perspective-correct texture coordinates
};

// Calls `pixel` for each covered target pixel of the triangle, rows top to
// bottom and pixels left to right, edges inclusive. Triangles not wound
// clockwise on screen by more than 0.0001, or with a vertex at or behind the
// eye, draw nothing. `finite_depth` also drops vertices with infinite depth.
template <class Pixel>
void cover_triangle(const std::array<ScreenCorner, 3>& v, bool finite_depth, Pixel&& pixel) {
    const float x0 = v[0].x, y0 = v[0].y, x1 = v[1].x, y1 = v[1].y, x2 = v[2].x, y2 = v[2].y;
    const float area = (y2 - y0) * (x1 - x0) - (x2 - x0) * (y1 - y0);
    if (!std::isfinite(area) || !(area < -0.0001f)) return;
    for (const ScreenCorner& c : v) {
        if (!(c.iz > 0.0f)) return;
        if (finite_depth && !std::isfinite(c.iz)) return;
    }
    const std::uint32_t row_begin = bound_to_unsigned(std::floor(std::min(std::min(y0, y1), y2)));
    const std::uint32_t row_end = std::min(bound_to_unsigned(std::ceil(std::max(std::max(y0, y1), y2))), kTargetHeight);
    const std::uint32_t col_begin = bound_to_unsigned(std::floor(std::min(std::min(x0, x1), x2)));
    const std::uint32_t col_end = std::min(bound_to_unsigned(std::ceil(std::max(std::max(x0, x1), x2))), kTargetWidth);
    for (std::uint32_t y = row_begin; y < row_end; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (std::uint32_t x = col_begin; x < col_end; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float w2 = ((x0 - px) * (y1 - py) - (x1 - px) * (y0 - py)) / area;
            if (!(w2 >= 0.0f)) continue;
            const float w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area;
            const float w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area;
            if (!(w0 >= 0.0f) || !(w1 >= 0.0f)) continue;
            Coverage c;
            c.index = std::size_t{y} * kTargetWidth + x;
            c.w0 = w0, c.w1 = w1, c.w2 = w2;
            c.depth = (w0 * v[0].iz + w1 * v[1].iz) + w2 * v[2].iz;
            const float p0 = v[0].iz * w0, p1 = v[1].iz * w1, p2 = v[2].iz * w2;
            c.s = ((p0 * v[0].u + p1 * v[1].u) + p2 * v[2].u) / c.depth;
            c.t = ((p0 * v[0].v + p1 * v[1].v) + p2 * v[2].v) / c.depth;
            pixel(c);
        }
    }
}

// Lit screen vertex: texture coordinates where 256 spans the larger texture side, colour 0..255.
struct ScreenVertex {
    float sx = 0, sy = 0, u = 0, v = 0, iz = 0, r = 0, g = 0, b = 0;
    bool operator==(const ScreenVertex&) const = default;
};

// What every vertex of one draw shares.
struct DrawContext {
    std::array<float, 16> model_view{};  // four columns
    std::array<float, 3> eye{};          // normalised view vector
    float focal = 0;
    std::array<float, 3> light_colour{};
    std::array<float, 3> light_position{};
    bool environment_mapped = false;
};

DrawContext draw_context(const WindowsSplashDraw& draw, bool environment_mapped);
ScreenVertex project_vertex(const SplashVertex& vertex, const DrawContext& context);

// Draws the list in order into a 1280x960 target and filters it to 640x480
// with the brightness applied. Brightness 0 gives opaque black at once. Refuses
// draws whose geometry, texture or vertex indices are out of range and empty textures.
kelva_base::Result<Picture> render_splash_frame(const WindowsSplash& splash, std::span<const WindowsSplashDraw> draws,
                                                float brightness);

}  // namespace kelva_assets::startup::raster
