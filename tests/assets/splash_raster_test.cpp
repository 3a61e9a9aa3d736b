// labels: startupart assets
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "assets/startup/dos_raster.hpp"
#include "assets/startup/raster.hpp"

using namespace kelva_assets::startup;
using olvex::import::glide_splash::GlideSplash;
using olvex::import::glide_splash::SplashFace;
using olvex::import::glide_splash::SplashMesh;
using olvex::import::glide_splash::SplashTexture;
using olvex::import::glide_splash::SplashVertex;

namespace {

SplashTexture flat_texture(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 3> rgb) {
    SplashTexture t;
    t.width = w;
    t.height = h;
    for (std::uint32_t i = 0; i < w * h; ++i) t.rgba.insert(t.rgba.end(), {rgb[0], rgb[1], rgb[2], 255});
    return t;
}

std::array<std::uint8_t, 3> pixel(const raster::Picture& p, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * p.width + x) * 4;
    EXPECT_EQ(p.rgba[at + 3], 255);
    return {p.rgba[at], p.rgba[at + 1], p.rgba[at + 2]};
}

using Px = std::array<std::uint8_t, 3>;

std::array<float, 16> identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// A square of half-size `r` at depth z, facing the viewer with the given normal,
// wound so that it is drawn, as two triangles sharing the (0, 2) diagonal.
SplashMesh square(float r, float z, std::array<float, 3> normal, std::uint32_t material = 0) {
    SplashMesh m;
    for (auto [x, y] : {std::pair{-r, -r}, {r, -r}, {r, r}, {-r, r}})
        m.vertices.push_back(SplashVertex{{x, y, z}, normal, {0.5f, 0.5f}});
    m.faces.push_back(SplashFace{{0, 1, 2}, material, 0});
    m.faces.push_back(SplashFace{{0, 2, 3}, material, 0});
    return m;
}

// --- Windows splash -------------------------------------------------------------------------

// One lit-by-ambient-only square per mesh: the normal (-1, 0, 0) faces away from
// the fixed light and reflects it away from the eye, and the point light is black.
struct WindowsScene {
    raster::WindowsSplash splash;
    std::vector<raster::WindowsSplashDraw> draws;

    std::uint32_t add_mesh(SplashMesh mesh, bool environment = false) {
        splash.meshes.push_back(std::move(mesh));
        splash.mesh_flags.push_back(environment ? 1 : 0);
        return static_cast<std::uint32_t>(splash.meshes.size() - 1);
    }
    std::uint32_t add_texture(SplashTexture t) {
        splash.textures.push_back(std::move(t));
        return static_cast<std::uint32_t>(splash.textures.size() - 1);
    }
    void draw(std::uint32_t mesh, std::uint32_t texture, std::uint8_t opacity = 255) {
        raster::WindowsSplashDraw d;
        d.model = identity();
        d.camera = identity();
        d.mesh = mesh;
        d.texture = texture;
        d.field_of_view = std::numbers::pi_v<float> / 2;  // focal length 640
        d.alpha = opacity;
        draws.push_back(d);
    }
    raster::Picture render(float brightness = 1.0f) const {
        auto r = raster::render_splash_frame(splash, draws, brightness);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
        return r.ok() ? *r : raster::Picture{};
    }
};

constexpr std::array<float, 3> kAmbientOnly = {-1, 0, 0};

TEST(WindowsSplashRaster, BrightnessZeroIsOpaqueBlackWithoutLookingAtDraws) {
    WindowsScene s;
    s.draw(7, 9);  // out of range: never looked at
    auto p = raster::render_splash_frame(s.splash, s.draws, -0.0f);
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(p->rgba.size(), 640u * 480 * 4);
    for (std::size_t i = 0; i < p->rgba.size(); ++i) ASSERT_EQ(p->rgba[i], i % 4 == 3 ? 255 : 0) << i;
    WindowsScene empty;
    EXPECT_EQ(empty.render(1.0f), *p);
}

TEST(WindowsSplashRaster, FullScreenFaceOfOneTexelColour) {
    WindowsScene s;
    s.draw(s.add_mesh(square(2, -1, kAmbientOnly)), s.add_texture(flat_texture(2, 2, {200, 100, 50})));
    // Ambient 16 only: 200 * 16 / 255 = 12.5..., 100 * 16 / 255 = 6.2..., 50 * 16 / 255 = 3.1...
    const auto p = s.render();
    for (auto [x, y] : {std::pair{0u, 0u}, {639u, 479u}, {320u, 240u}, {17u, 400u}})
        EXPECT_EQ(pixel(p, x, y), (Px{12, 6, 3}));
    // A full-white texel under the ambient colour gives the ambient level; brightness scales the filter.
    WindowsScene white;
    white.draw(white.add_mesh(square(2, -1, kAmbientOnly)), white.add_texture(flat_texture(1, 1, {255, 255, 255})));
    EXPECT_EQ(pixel(white.render(), 100, 100), (Px{16, 16, 16}));
    EXPECT_EQ(pixel(white.render(0.5f), 100, 100), (Px{8, 8, 8}));
    // Renders repeat byte for byte.
    EXPECT_EQ(s.render(), p);
}

TEST(WindowsSplashRaster, OpacityZeroWritesDepthOnly) {
    WindowsScene s;
    const auto tex = s.add_texture(flat_texture(1, 1, {255, 255, 255}));
    const auto near = s.add_mesh(square(2, -1, kAmbientOnly));
    const auto far = s.add_mesh(square(4, -2, kAmbientOnly));
    s.draw(far, tex);
    EXPECT_EQ(pixel(s.render(), 320, 240), (Px{16, 16, 16}));
    s.draws.clear();
    s.draw(near, tex, 0);
    s.draw(far, tex);
    EXPECT_EQ(pixel(s.render(), 320, 240), (Px{0, 0, 0}));
}

TEST(WindowsSplashRaster, EqualDepthsLaterDrawWins) {
    WindowsScene s;
    const auto mesh = s.add_mesh(square(2, -1, kAmbientOnly));
    s.draw(mesh, s.add_texture(flat_texture(1, 1, {255, 0, 0})));
    s.draw(mesh, s.add_texture(flat_texture(1, 1, {0, 0, 255})));
    EXPECT_EQ(pixel(s.render(), 320, 240), (Px{0, 0, 16}));
}

TEST(WindowsSplashRaster, SharedEdgeIsCoveredByBothTriangles) {
    // Translucent, so pixels blended twice show. The diagonal runs through target
    // pixel centres with x + y = 1119: output pixels with X + Y = 559.
    WindowsScene s;
    s.draw(s.add_mesh(square(2, -1, kAmbientOnly)), s.add_texture(flat_texture(1, 1, {255, 255, 255})), 128);
    const auto p = s.render();
    const auto on = pixel(p, 300, 259);
    const auto off = pixel(p, 300, 300);
    EXPECT_EQ(off, (Px{8, 8, 8}));
    EXPECT_GT(on[0], off[0]);
}

TEST(WindowsSplashRaster, CulledTrianglesDrawNothing) {
    WindowsScene s;
    const auto tex = s.add_texture(flat_texture(1, 1, {255, 255, 255}));
    SplashMesh reversed = square(2, -1, kAmbientOnly);
    for (auto& f : reversed.faces) std::swap(f.vertices[1], f.vertices[2]);
    s.draw(s.add_mesh(reversed), tex);
    s.draw(s.add_mesh(square(2, 1, kAmbientOnly)), tex);  // behind the eye
    s.draw(s.add_mesh(square(0, -1, kAmbientOnly)), tex);  // zero area
    EXPECT_EQ(s.render(), WindowsScene{}.render());
}

TEST(WindowsSplashRaster, EnvironmentRayMissingTheSphereMapsToOrigin) {
    raster::WindowsSplashDraw d;
    d.model = identity();
    d.camera = identity();
    d.field_of_view = 1.0f;
    const auto context = raster::draw_context(d, true);
    const auto missed = raster::project_vertex(SplashVertex{{1000, 0, -1}, {0, 1, 0}, {0.25f, 0.75f}}, context);
    EXPECT_EQ(missed.u, 0.0f);
    EXPECT_EQ(missed.v, 0.0f);
    // From the eye the ray along +x leaves the sphere at x = 400: u = (1 + 1) * 204.8.
    const auto hit = raster::project_vertex(SplashVertex{{0, 0, 0}, {1, 0, 0}, {0.25f, 0.75f}}, context);
    EXPECT_FLOAT_EQ(hit.u, 409.6f);
    EXPECT_FLOAT_EQ(hit.v, 204.8f);
    const auto plain =
        raster::project_vertex(SplashVertex{{0, 0, -1}, {1, 0, 0}, {0.25f, 0.75f}}, raster::draw_context(d, false));
    EXPECT_EQ(plain.u, 64.0f);
    EXPECT_EQ(plain.v, 192.0f);
}

TEST(WindowsSplashRaster, RefusesBadIndicesAndEmptyTextures) {
    struct Case {
        const char* what;
        std::uint32_t mesh, texture, vertex;
        SplashTexture tex;
        const char* message;
    };
    const Case cases[] = {
        {"geometry", 1, 0, 2, flat_texture(1, 1, {0, 0, 0}), "splash: draw 0 names geometry 1 of 1"},
        {"texture", 0, 1, 2, flat_texture(1, 1, {0, 0, 0}), "splash: draw 0 names texture 1 of 1"},
        {"vertex", 0, 0, 4, flat_texture(1, 1, {0, 0, 0}), "splash: geometry 0 names vertex 4 of 4"},
        {"empty texture", 0, 0, 2, SplashTexture{{}, 0, 4}, "splash: texture 0 has no pixels (0x4)"},
        {"short texture", 0, 0, 2, SplashTexture{{1, 2, 3}, 1, 1},
         "splash: texture 0 holds 3 bytes, fewer than 1x1 pixels"},
    };
    for (const Case& c : cases) {
        WindowsScene s;
        SplashMesh m = square(2, -1, kAmbientOnly);
        m.faces[0].vertices[2] = c.vertex;
        s.add_mesh(m);
        s.add_texture(c.tex);
        s.draw(c.mesh, c.texture);
        auto r = raster::render_splash_frame(s.splash, s.draws, 1.0f);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().message(), c.message) << c.what;
    }
}

// --- shared pieces --------------------------------------------------------------------------

TEST(SplashTexel, WrapsEuclideanlyAndSaturates) {
    SplashTexture t;
    t.width = 3;
    t.height = 2;
    for (std::uint8_t i = 0; i < 6; ++i) t.rgba.insert(t.rgba.end(), {i, static_cast<std::uint8_t>(i * 10), 0, 0});
    struct Case {
        float fu, fv;
        int du, dv;
        float red;  // texel y * 3 + x
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},       {2, 1, 0, 0, 5},  {2, 1, 1, 0, 3},    {-1, -1, 0, 0, 5},
        {-1, -1, 1, 1, 0},     {-4, 0, 0, 0, 2}, {7, 3, 0, 0, 4},    {NAN, NAN, 0, 0, 0},
        // i32 max is 2147483647 = 1 (mod 3); plus one wraps without overflowing.
        {1e10f, 0, 0, 0, 1},   {1e10f, 0, 1, 0, 2}, {-1e10f, 0, 0, 0, 1}, // i32 min = -2147483648 = 1 (mod 3)
    };
    for (const Case& c : cases) {
        const auto v = raster::sample_texel({c.fu, c.fv}, t, c.du, c.dv);
        EXPECT_EQ(v[0], c.red) << c.fu << "," << c.fv << " +" << c.du << "," << c.dv;
        EXPECT_EQ(v[1], c.red * 10);
    }
}

TEST(SplashTexel, HalfTexelBeforeOriginWeighsTheFourCornersEqually) {
    // 4x4: only the corner texels are lit, 40 each in a different channel mix.
    SplashTexture t = flat_texture(4, 4, {0, 0, 0});
    auto set = [&](int x, int y, std::uint8_t r) { t.rgba[(y * 4 + x) * 4] = r; };
    set(3, 3, 40), set(0, 3, 80), set(3, 0, 120), set(0, 0, 160);
    EXPECT_EQ(raster::bilinear_texel(t, 0, 0)[0], 100.0f);  // (40 + 80 + 120 + 160) / 4
    // At a texel centre only that texel counts: centre of (1, 0) is s = 1.5 * 64.
    set(1, 0, 7);
    EXPECT_EQ(raster::bilinear_texel(t, 96, 32)[0], 7.0f);
}

TEST(SplashBoxFilter, MeanClampedAndTruncated) {
    raster::RasterTarget target;
    std::fill(target.colour.begin(), target.colour.end(), 255.0f);
    // Output pixel (1, 0): target (2..3, 0..1) holds 1, 2, 3, 4.5 in red.
    target.colour[(0 * 1280 + 2) * 3] = 1;
    target.colour[(0 * 1280 + 3) * 3] = 2;
    target.colour[(1 * 1280 + 2) * 3] = 3;
    target.colour[(1 * 1280 + 3) * 3] = 4.5f;
    target.colour[(0 * 1280 + 4) * 3] = 900;  // pixel (2, 0) sums above the ceiling
    target.colour[(0 * 1280 + 6) * 3] = -900;  // pixel (3, 0) below zero
    const auto full = raster::downsample(640, 480, target, 0.25f);
    EXPECT_EQ(pixel(full, 0, 0), (Px{255, 255, 255}));
    EXPECT_EQ(pixel(full, 1, 0)[0], 2);  // 10.5 / 4
    EXPECT_EQ(pixel(full, 2, 0)[0], 255);
    EXPECT_EQ(pixel(full, 3, 0)[0], 0);
    EXPECT_EQ(pixel(raster::downsample(640, 480, target, 0.5f * 0.25f), 0, 0), (Px{127, 127, 127}));
}

// --- DOS splash ------------------------------------------------------------------------------

// Object matrices as four columns of four floats.
std::array<float, 16> translated(float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, z, 1}; }

struct DosScene {
    GlideSplash splash;
    DosScene() {
        splash.textures = {flat_texture(64, 64, {200, 100, 50}), flat_texture(32, 32, {20, 20, 20}),
                           flat_texture(64, 32, {128, 128, 128})};
        // Object 0's translation sits behind the eye so the shadow plane does too.
        splash.frames.assign(75, {{translated(0), identity(), identity()}});
    }
    raster::Picture render(std::uint32_t frame = 30) const {
        auto r = dos_raster::render_splash_frame(splash, frame);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
        return r.ok() ? *r : raster::Picture{};
    }
};

// A zero normal shades to grey 127.5.
constexpr std::array<float, 3> kNoNormal = {0, 0, 0};

TEST(DosSplashRaster, FullScreenFaceOfOneTexelColour) {
    DosScene s;
    s.splash.meshes[1] = square(2, 1, kNoNormal, 0);
    // 127.5 * 200 / 255 = 100 and so on; the reflection pass adds texture 1 (20).
    const auto p = s.render();
    for (auto [x, y] : {std::pair{0u, 0u}, {639u, 479u}, {320u, 240u}}) EXPECT_EQ(pixel(p, x, y), (Px{120, 70, 45}));
    EXPECT_EQ(s.render(), p);
}

TEST(DosSplashRaster, MaterialColours) {
    struct Case {
        std::uint32_t material;
        Px expected;
    };
    // Pass 1 only: material 0 would also get the reflection pass.
    const Case cases[] = {{1, {20, 20, 20}}, {3, {127, 127, 127}}, {4, {124, 102, 0}}, {5, {0, 0, 0}}};
    for (const Case& c : cases) {
        DosScene s;
        s.splash.meshes[1] = square(2, 1, kNoNormal, c.material);
        EXPECT_EQ(pixel(s.render(), 320, 240), c.expected) << c.material;
    }
}

TEST(DosSplashRaster, FadeFactors) {
    struct Case {
        std::uint32_t frame;
        std::uint32_t level;
    };
    const Case cases[] = {{0, 11}, {20, 243}, {21, 255}, {22, 255}, {60, 255}, {61, 238}, {73, 34}, {74, 17}};
    for (const Case& c : cases)
        EXPECT_EQ(dos_raster::fade_factor(c.frame, 75), static_cast<float>(c.level) / 255.0f) << c.frame;
    // The fade scales what is drawn: texture 1 at 20 under level 238/255.
    DosScene s;
    s.splash.meshes[1] = square(2, 1, kNoNormal, 1);
    EXPECT_EQ(pixel(s.render(61), 320, 240), (Px{18, 18, 18}));
}

TEST(DosSplashRaster, ObjectsZeroAndTwoPaintInOrderWithoutDepth) {
    DosScene s;
    s.splash.meshes[2] = square(2, 1, kNoNormal, 3);  // near
    s.splash.meshes[0] = square(8, 4, kNoNormal, 1);  // far, but painted later
    EXPECT_EQ(pixel(s.render(), 320, 240), (Px{20, 20, 20}));
    // Object 1 behind what 0 painted still shows: nothing of 0 or 2 is in the depth buffer.
    s.splash.meshes[1] = square(16, 8, kNoNormal, 3);
    EXPECT_EQ(pixel(s.render(), 320, 240), (Px{127, 127, 127}));
}

TEST(DosSplashRaster, ShadowDarkensWhatIsDrawnBeneathIt) {
    DosScene s;
    // Object 0 far away at z0 = 1026, the shadow plane at z = 1000 in front of it;
    // object 1 lies the quad's y axis along z so its corners are on the plane.
    const float z0 = 1026;
    s.splash.meshes[0] = square(4000, 0, kNoNormal, 3);
    std::array<float, 16> object1 = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, z0 - 26, 1};
    s.splash.frames.assign(75, {{translated(z0), object1, identity()}});
    const auto p = s.render();
    EXPECT_EQ(pixel(p, 320, 240), (Px{64, 64, 64}));  // 127.5 * 128 / 255
    EXPECT_EQ(pixel(p, 5, 5), (Px{127, 127, 127}));
    // Nothing beneath: black stays black.
    s.splash.meshes[0] = {};
    EXPECT_EQ(pixel(s.render(), 320, 240), (Px{0, 0, 0}));
}

TEST(DosSplashRaster, RefusesBadFramesFacesAndTextures) {
    DosScene s;
    auto r = dos_raster::render_splash_frame(s.splash, 75);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "DOS splash: frame 75 of 75");
    s.splash.meshes[1] = square(2, 1, kNoNormal, 0);
    s.splash.meshes[1].faces[1].vertices[0] = 9;
    r = dos_raster::render_splash_frame(s.splash, 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "DOS splash: mesh 1 names vertex 9 of 4");
    DosScene t;
    t.splash.textures[2] = SplashTexture{{}, 64, 0};
    r = dos_raster::render_splash_frame(t.splash, 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "DOS splash: shadow texture has no pixels (64x0)");
}

}  // namespace
