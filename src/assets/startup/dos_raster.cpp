#include "assets/startup/dos_raster.hpp"

#include <fmt/format.h>

namespace kelva_assets::startup::dos_raster {

std::array<RasterVertex, 3> shade_triangle(const std::array<RasterVertex, 3>& vertices, bool environment_map) {
    std::array<RasterVertex, 3> out = vertices;
    for (std::size_t i = 0; i < 3; ++i) {
        const RasterVertex& in = vertices[i];
        const float sum = (in.c0 + in.c1) + in.c2;
        const float lit = 1.0f - 0.57735f * sum;
        float grey = (lit * 255.0f) * 0.5f;
        if (grey < 0.0f) grey = 0.0f;
        if (grey > 255.0f) grey = 255.0f;
        out[i].c0 = out[i].c1 = out[i].c2 = grey;
        if (environment_map) {
            out[i].u = in.c0 * 128.0f + 128.0f;
            out[i].v = in.c1 * 128.0f + 128.0f;
        }
    }
    return out;
}

std::array<RasterVertex, 4> project_quad(const std::array<QuadCorner, 4>& corners, const Matrix4& m,
                                         const std::array<float, 3>& eye, float plane) {
    std::array<RasterVertex, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        const QuadCorner& c = corners[i];
        float p[3];
        for (int r = 0; r < 3; ++r) p[r] = ((c.x * m[0][r] + c.y * m[1][r]) + c.z * m[2][r]) + m[3][r];
        const float k = (plane - eye[2]) / (p[2] - eye[2]);
        const float X = (p[0] - eye[0]) * k + eye[0];
        const float Y = (p[1] - eye[1]) * k + eye[1];
        const float W = (p[2] - eye[2]) * k + eye[2];
        const float q = 1.0f / W;
        out[i].x = (X * q) * 960.0f + 640.0f;
        out[i].y = 960.0f - ((Y * q) * 960.0f + 480.0f);
        out[i].q = q;
        out[i].u = c.u;
        out[i].v = c.v;
    }
    return out;
}

namespace {

using raster::Coverage;
using raster::Rgb;
using raster::ScreenCorner;

raster::ScreenCorner corner(const RasterVertex& v) { return {v.x, v.y, v.q, v.u, v.v}; }

float ceiling(float v) { return v > 255.0f ? 255.0f : v; }

// Surface colour by material, before the fade; material 1 is always environment-mapped.
constexpr std::array<Rgb, 5> kMaterialColours = {{
    {0, 0, 0},
    {0, 0, 0},
    {10.0f / 255.0f, 75.0f / 255.0f, 120.0f / 255.0f},
    {1.0f, 1.0f, 1.0f},
    {248.0f / 255.0f, 204.0f / 255.0f, 0.0f},
}};

constexpr std::array<QuadCorner, 4> kShadowQuad = {{
    {-280.0f, 0.0f, -160.0f, 10.5f, 127.5f},
    {-280.0f, 0.0f, 150.0f, 10.5f, 0.5f},
    {280.0f, 0.0f, 150.0f, 255.0f, 0.5f},
    {280.0f, 0.0f, -160.0f, 255.0f, 127.5f},
}};

void draw_shadow(const SplashScene& scene, RasterTarget& target) {
    const float z0 = scene.matrices[0][3][2];
    const auto p = project_quad(kShadowQuad, scene.matrices[1], {5.0f, 300.0f, z0 - 1500.0f}, z0 - 26.0f);
    const auto& texture = scene.splash->textures[2];
    // Both windings: culling keeps the pair that faces the viewer.
    const std::array<std::array<int, 3>, 4> triangles = {{{0, 1, 2}, {0, 2, 3}, {2, 1, 0}, {3, 2, 0}}};
    for (const auto& t : triangles) {
        raster::cover_triangle({corner(p[t[0]]), corner(p[t[1]]), corner(p[t[2]])}, false, [&](const Coverage& c) {
            const Rgb tex = raster::bilinear_texel(texture, c.s, c.t);
            float* colour = &target.colour[c.index * 3];
            for (int i = 0; i < 3; ++i) colour[i] = ceiling((colour[i] * tex[i]) / 255.0f);
        });
    }
}

kelva_base::Status check_splash(const GlideSplash& splash, std::uint32_t frame) {
    const auto n = static_cast<std::uint32_t>(splash.frames.size());
    if (frame >= n) return kelva_base::Error(fmt::format("DOS splash: frame {} of {}", frame, n));
    const char* names[3] = {"face texture", "environment map", "shadow texture"};
    for (std::size_t i = 0; i < 3; ++i)
        if (auto s = raster::check_texture(splash.textures[i], names[i]); !s)
            return kelva_base::Error("DOS " + s.error().message());
    for (std::size_t m = 0; m < 3; ++m) {
        const auto& mesh = splash.meshes[m];
        for (const auto& face : mesh.faces)
            for (std::uint32_t v : face.vertices)
                if (v >= mesh.vertices.size())
                    return kelva_base::Error(fmt::format("DOS splash: mesh {} names vertex {} of {}", m, v,
                                                         mesh.vertices.size()));
    }
    return {};
}

}  // namespace

float fade_factor(std::uint32_t f, std::uint32_t n) {
    const std::uint32_t p = 3 * n / 10;
    const std::uint32_t q = n / 5;
    std::uint32_t c = 255;
    if (f < p)
        c = 255 * (f + 1) / p;
    else if (q != 0 && f > n - q)
        c = (n - f) * 255 / q;
    return static_cast<float>(std::min<std::uint32_t>(c, 255)) / 255.0f;
}

Matrix4 frame_matrix(const std::array<float, 16>& columns) {
    Matrix4 m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) m[c][r] = columns[c * 4 + r];
    return m;
}

void draw_object(const SplashScene& scene, RasterTarget& target, std::uint32_t object, DrawPass pass) {
    const auto& mesh = scene.splash->meshes[object];
    const Matrix4& m = scene.matrices[object];
    std::vector<RasterVertex> projected;
    projected.reserve(mesh.vertices.size());
    for (const auto& vertex : mesh.vertices) {
        const float x = vertex.position[0], y = vertex.position[1], z = vertex.position[2];
        float p[3];
        for (int r = 0; r < 3; ++r) p[r] = ((x * m[0][r] + y * m[1][r]) + z * m[2][r]) + m[3][r];
        const float nx = vertex.normal[0], ny = vertex.normal[1], nz = vertex.normal[2];
        RasterVertex out;
        out.q = 1.0f / p[2];
        out.x = ((p[0] * out.q) * 480.0f) * 2.0f + 640.0f;
        out.y = 960.0f - (((p[1] * out.q) * 480.0f) * 2.0f + 480.0f);
        out.u = vertex.uv[0];
        out.v = vertex.uv[1];
        out.c0 = (nx * m[0][0] + ny * m[1][0]) + nz * m[2][0];
        out.c1 = (nx * m[0][1] + ny * m[1][1]) + nz * m[2][1];
        out.c2 = (nx * m[0][2] + ny * m[1][2]) + nz * m[2][2];
        projected.push_back(out);
    }
    const auto& textures = scene.splash->textures;
    const bool additive = pass == DrawPass::reflection && object == 1;
    const float fade = scene.fade;
    for (const auto& face : mesh.faces) {
        if (face.material > 4) continue;
        if (pass == DrawPass::reflection && face.material != 0) continue;
        const bool environment = pass == DrawPass::reflection || face.material == 1;
        const auto v = shade_triangle(
            {projected[face.vertices[0]], projected[face.vertices[1]], projected[face.vertices[2]]}, environment);
        raster::cover_triangle({corner(v[0]), corner(v[1]), corner(v[2])}, false, [&](const Coverage& c) {
            if (target.depth[c.index] > c.depth + 1e-7f) return;
            Rgb colour{};
            if (environment) {
                const Rgb tex = raster::bilinear_texel(textures[1], c.s, c.t);
                for (int i = 0; i < 3; ++i) colour[i] = tex[i] * fade;
            } else {
                const float grey = (c.w0 * v[0].c0 + c.w1 * v[1].c0) + c.w2 * v[2].c0;
                if (face.material == 0) {
                    const Rgb tex = raster::bilinear_texel(textures[0], c.s, c.t);
                    for (int i = 0; i < 3; ++i) colour[i] = ((grey * tex[i]) / 255.0f) * fade;
                } else {
                    const Rgb& k = kMaterialColours[face.material];
                    for (int i = 0; i < 3; ++i) colour[i] = (grey * k[i]) * fade;
                }
            }
            float* out = &target.colour[c.index * 3];
            for (int i = 0; i < 3; ++i) out[i] = ceiling(additive ? colour[i] + out[i] : colour[i]);
            if (object == 1) target.depth[c.index] = c.depth;
        });
    }
}

Picture downsample(std::uint32_t width, std::uint32_t height, const RasterTarget& target) {
    return raster::downsample(width, height, target, 0.25f);
}

kelva_base::Result<Picture> render_splash_frame(const GlideSplash& splash, std::uint32_t frame) {
    if (auto s = check_splash(splash, frame); !s) return s.error();
    RasterTarget target;
    SplashScene scene;
    scene.splash = &splash;
    scene.fade = fade_factor(frame, static_cast<std::uint32_t>(splash.frames.size()));
    for (int i = 0; i < 3; ++i) scene.matrices[i] = frame_matrix(splash.frames[frame].transforms[i]);
    draw_object(scene, target, 2, DrawPass::base);
    draw_object(scene, target, 0, DrawPass::base);
    draw_shadow(scene, target);
    draw_object(scene, target, 1, DrawPass::base);
    draw_object(scene, target, 1, DrawPass::reflection);
    return downsample(raster::kPictureWidth, raster::kPictureHeight, target);
}

}  // namespace kelva_assets::startup::dos_raster
