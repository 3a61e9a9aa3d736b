#include "assets/startup/raster.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace kelva_assets::startup::raster {

namespace {

std::int32_t saturate_i32(float v) {
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

std::int64_t wrap(std::int64_t v, std::int64_t size) {
    const std::int64_t r = v % size;
    return r < 0 ? r + size : r;
}

// max / min that give the other operand for NaN, as the lighting expects.
float max0(float v) { return v > 0.0f ? v : 0.0f; }

float clamp_channel(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v > 255.0f ? 255.0f : v;
}

float inverse_length(float x, float y, float z) { return 1.0f / std::sqrt((x * x + y * y) + z * z); }

float eighth_power(float v) {
    const float a = v * v;
    const float b = a * a;
    return b * b;
}

}  // namespace

std::uint32_t bound_to_unsigned(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

Rgb sample_texel(std::array<float, 2> floor_coords, const SplashTexture& texture, int du, int dv) {
    const std::int64_t w = static_cast<std::int32_t>(texture.width);
    const std::int64_t h = static_cast<std::int32_t>(texture.height);
    const std::int64_t x = wrap(std::int64_t{saturate_i32(floor_coords[0])} + du, w);
    const std::int64_t y = wrap(std::int64_t{saturate_i32(floor_coords[1])} + dv, h);
    const std::size_t at = static_cast<std::size_t>(w * y + x) * 4;
    return {static_cast<float>(texture.rgba[at]), static_cast<float>(texture.rgba[at + 1]),
            static_cast<float>(texture.rgba[at + 2])};
}

Rgb bilinear_texel(const SplashTexture& texture, float s, float t) {
    const float k = static_cast<float>(std::max(texture.width, texture.height)) * 0.00390625f;
    const float tx = k * s - 0.5f;
    const float ty = k * t - 0.5f;
    const std::array<float, 2> f{std::floor(tx), std::floor(ty)};
    const float fx = tx - f[0];
    const float fy = ty - f[1];
    const Rgb c00 = sample_texel(f, texture, 0, 0);
    const Rgb c10 = sample_texel(f, texture, 1, 0);
    const Rgb c01 = sample_texel(f, texture, 0, 1);
    const Rgb c11 = sample_texel(f, texture, 1, 1);
    Rgb out{};
    for (int i = 0; i < 3; ++i) {
        const float top = c00[i] * (1.0f - fx) + c10[i] * fx;
        const float bottom = c01[i] * (1.0f - fx) + c11[i] * fx;
        out[i] = top * (1.0f - fy) + bottom * fy;
    }
    return out;
}

kelva_base::Status check_texture(const SplashTexture& texture, std::string_view what) {
    if (texture.width == 0 || texture.height == 0)
        return kelva_base::Error(fmt::format("splash: {} has no pixels ({}x{})", what, texture.width, texture.height));
    // i32 wrap arithmetic and a size that cannot overflow.
    if (texture.width > 65536 || texture.height > 65536)
        return kelva_base::Error(fmt::format("splash: {} is too large ({}x{})", what, texture.width, texture.height));
    if (texture.rgba.size() / 4 / texture.width < texture.height)
        return kelva_base::Error(fmt::format("splash: {} holds {} bytes, fewer than {}x{} pixels", what,
                                             texture.rgba.size(), texture.width, texture.height));
    return {};
}

Picture downsample(std::uint32_t width, std::uint32_t height, const RasterTarget& target, float factor) {
    Picture out;
    out.width = width;
    out.height = height;
    out.rgba.resize(std::size_t{width} * height * 4);
    const std::size_t stride = kTargetWidth;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t a = (std::size_t{2} * y * stride + std::size_t{2} * x) * 3;
            const std::size_t b = a + 3;
            const std::size_t c = a + stride * 3;
            const std::size_t d = c + 3;
            std::uint8_t* px = &out.rgba[(std::size_t{y} * width + x) * 4];
            for (int i = 0; i < 3; ++i) {
                const float sum = ((target.colour[a + i] + target.colour[b + i]) + target.colour[c + i]) +
                                  target.colour[d + i];
                px[i] = static_cast<std::uint8_t>(clamp_channel(sum * factor));
            }
            px[3] = 255;
        }
    }
    return out;
}

DrawContext draw_context(const WindowsSplashDraw& draw, bool environment_mapped) {
    DrawContext c;
    const auto& m = draw.model;
    const auto& v = draw.camera;
    for (int j = 0; j < 4; ++j)
        for (int r = 0; r < 4; ++r)
            c.model_view[j * 4 + r] = ((m[j * 4 + 0] * v[0 + r] + m[j * 4 + 1] * v[4 + r]) + m[j * 4 + 2] * v[8 + r]) +
                                      m[j * 4 + 3] * v[12 + r];
    const float t = std::tan(draw.field_of_view * 0.5f);
    c.focal = 1280.0f / (t + t);
    const float ex = v[8], ey = v[9], ez = v[10];
    const float r = inverse_length(ex, ey, ez);
    c.eye = {ex * r, ey * r, -(ez * r)};
    c.light_colour = draw.lighting_first;
    c.light_position = draw.lighting_second;
    c.environment_mapped = environment_mapped;
    return c;
}

ScreenVertex project_vertex(const SplashVertex& vertex, const DrawContext& context) {
    const auto& c = context.model_view;
    const float x = vertex.position[0], y = vertex.position[1], z = vertex.position[2];
    const float px = ((x * c[0] + y * c[4]) + z * c[8]) + c[12];
    const float py = ((x * c[1] + y * c[5]) + z * c[9]) + c[13];
    const float pz = ((x * c[2] + y * c[6]) + z * c[10]) + c[14];
    const float nx = vertex.normal[0], ny = vertex.normal[1], nz = vertex.normal[2];
    const float qx = (nx * c[0] + ny * c[4]) + nz * c[8];
    const float qy = (nx * c[1] + ny * c[5]) + nz * c[9];
    const float qz = (nx * c[2] + ny * c[6]) + nz * c[10];
    const float k = inverse_length(qx, qy, qz);
    // Lighting space is view space with z growing away from the viewer.
    const float Nx = k * qx, Ny = k * qy, Nz = k * -qz;

    ScreenVertex out;
    if (!context.environment_mapped) {
        out.u = vertex.uv[0] * 256.0f;
        out.v = vertex.uv[1] * 256.0f;
    } else {
        // Where the ray along the normal leaves the radius-400 sphere around the eye.
        const float b = (py * Ny + px * Nx) - pz * Nz;
        const float d = b * b - (((px * px + py * py) + pz * pz) - 160000.0f);
        if (d > 0.0f) {
            const float s = std::sqrt(d) - b;
            const float hx = s * Nx + px;
            const float hy = s * Ny + py;
            out.u = (hx / 400.0f + 1.0f) * 204.8f;
            out.v = (hy / 400.0f + 1.0f) * 204.8f;
        }
    }
    const float iz = -1.0f / pz;
    out.iz = iz;
    out.sx = (px * iz) * context.focal + 640.0f;
    out.sy = 480.0f - (py * iz) * context.focal;

    const auto& E = context.eye;
    const auto& lp = context.light_position;
    const float Lx = lp[0] - px, Ly = lp[1] - py, Lz = pz + lp[2];
    const float d2 = (Lx * Lx + Ly * Ly) + Lz * Lz;
    const float a = 4000000.0f / d2;
    const float q = 1.0f / std::sqrt(d2);
    const float lx = Lx * q, ly = Ly * q, lz = q * Lz;
    const float g = (Nx * lx + Ny * ly) + Nz * lz;
    const float rx = (Nx + Nx) * g - lx, ry = (Ny + Ny) * g - ly, rz = (Nz + Nz) * g - lz;
    float w = inverse_length(rx, ry, rz);
    const float h = ((rx * w) * E[0] + (ry * w) * E[1]) + (rz * w) * E[2];
    const float a1 = a < 1.0f ? a : 1.0f;
    const float a2 = a1 * a1;
    const float a4 = a2 * a2;
    const float term1 = ((eighth_power(max0(h)) + max0(g)) * a4) * 255.0f;

    const float cd = 0.57735026f;
    const float g2 = (Nx * cd + Ny * cd) + Nz * -cd;
    const float sx = (Nx + Nx) * g2 - cd, sy = (Ny + Ny) * g2 - cd, sz = (Nz + Nz) * g2 + cd;
    w = inverse_length(sx, sy, sz);
    const float h2 = ((sx * w) * E[0] + (sy * w) * E[1]) + (sz * w) * E[2];
    const float term2 = (eighth_power(max0(h2)) + max0(g2)) * 255.0f + 16.0f;

    const auto& lc = context.light_colour;
    out.r = clamp_channel(term2 + term1 * lc[0]);
    out.g = clamp_channel(term2 + term1 * lc[1]);
    out.b = clamp_channel(lc[2] * term1 + term2);
    return out;
}

namespace {

kelva_base::Status check_draws(const WindowsSplash& splash, std::span<const WindowsSplashDraw> draws) {
    if (splash.mesh_flags.size() != splash.meshes.size())
        return kelva_base::Error(fmt::format("splash: {} environment flags for {} geometries", splash.mesh_flags.size(),
                                             splash.meshes.size()));
    for (std::size_t i = 0; i < splash.textures.size(); ++i)
        if (auto s = check_texture(splash.textures[i], fmt::format("texture {}", i)); !s) return s;
    for (std::size_t d = 0; d < draws.size(); ++d) {
        const auto& draw = draws[d];
        if (draw.mesh >= splash.meshes.size())
            return kelva_base::Error(fmt::format("splash: draw {} names geometry {} of {}", d, draw.mesh,
                                                 splash.meshes.size()));
        if (draw.texture >= splash.textures.size())
            return kelva_base::Error(fmt::format("splash: draw {} names texture {} of {}", d, draw.texture,
                                                 splash.textures.size()));
        const auto& mesh = splash.meshes[draw.mesh];
        for (const auto& face : mesh.faces)
            for (std::uint32_t v : face.vertices)
                if (v >= mesh.vertices.size())
                    return kelva_base::Error(fmt::format("splash: geometry {} names vertex {} of {}", draw.mesh, v,
                                                         mesh.vertices.size()));
    }
    return {};
}

}  // namespace

kelva_base::Result<Picture> render_splash_frame(const WindowsSplash& splash, std::span<const WindowsSplashDraw> draws,
                                                float brightness) {
    if (brightness == 0.0f) {
        Picture black{std::vector<std::uint8_t>(std::size_t{kPictureWidth} * kPictureHeight * 4, 0), kPictureWidth,
                      kPictureHeight};
        for (std::size_t i = 3; i < black.rgba.size(); i += 4) black.rgba[i] = 255;
        return black;
    }
    if (auto s = check_draws(splash, draws); !s) return s.error();
    RasterTarget target;
    std::vector<ScreenVertex> screen;
    for (const WindowsSplashDraw& draw : draws) {
        const auto& mesh = splash.meshes[draw.mesh];
        const auto& texture = splash.textures[draw.texture];
        const DrawContext context = draw_context(draw, splash.mesh_flags[draw.mesh] != 0);
        screen.clear();
        for (const SplashVertex& v : mesh.vertices) screen.push_back(project_vertex(v, context));
        const float alpha = static_cast<float>(draw.alpha) / 255.0f;
        const float beta = 1.0f - alpha;
        for (const auto& face : mesh.faces) {
            const ScreenVertex& a = screen[face.vertices[0]];
            const ScreenVertex& b = screen[face.vertices[1]];
            const ScreenVertex& c = screen[face.vertices[2]];
            const std::array<ScreenCorner, 3> corners{{{a.sx, a.sy, a.iz, a.u, a.v},
                                                       {b.sx, b.sy, b.iz, b.u, b.v},
                                                       {c.sx, c.sy, c.iz, c.u, c.v}}};
            cover_triangle(corners, true, [&](const Coverage& p) {
                if (target.depth[p.index] > p.depth + 1e-7f) return;
                const Rgb lit{(p.w0 * a.r + p.w1 * b.r) + p.w2 * c.r, (p.w0 * a.g + p.w1 * b.g) + p.w2 * c.g,
                              (p.w0 * a.b + p.w1 * b.b) + p.w2 * c.b};
                const Rgb tex = bilinear_texel(texture, p.s, p.t);
                float* colour = &target.colour[p.index * 3];
                for (int i = 0; i < 3; ++i) colour[i] = colour[i] * beta + ((tex[i] * lit[i]) / 255.0f) * alpha;
                target.depth[p.index] = p.depth;
            });
        }
    }
    return downsample(kPictureWidth, kPictureHeight, target, brightness * 0.25f);
}

}  // namespace kelva_assets::startup::raster
