// labels: render gpu
// Drawing through the render world: a main world with cameras on image targets, meshes and
// standard materials, read back exactly.
#include "engine/assets/changes.hpp"
#include "engine/gpu/render_world.hpp"
#include "gpu_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace kelva_engine;
using namespace kelva_engine::gpu;
using namespace kelva_engine::render;
namespace as = kelva_engine::assets;

class RenderWorldTest : public kelva_test::RenderAppTest {
protected:
    template <class T>
    as::Assets<T>& store() {
        return app.world().resource<as::Assets<T>>();
    }
    // A camera looking down -z over a size x size box whose world y runs up from the bottom row.
    std::shared_ptr<ReadbackImage::Result> camera(uint32_t size, as::TextureFormat format, ClearColorConfig clear = {}) {
        target_image = store<as::Image>().add({size, size, format, {}, as::DefaultSampler{}});
        targets.push_back(target_image);  // earlier cameras keep their images
        Camera cam;
        cam.target = render::ImageTarget{target_image.id()};
        cam.clear_color = clear;
        app.world().spawn(cam, Projection(OrthographicProjection{0, float(size), 0, float(size), 0, 100}), Transform{});
        ReadbackImage r{target_image.id()};
        app.world().spawn(r);
        return r.result;
    }
    Pixels frame(const std::shared_ptr<ReadbackImage::Result>& result) {
        {
            std::lock_guard lock(result->mutex);
            result->ready = false;
        }
        app.update();
        finish_rendering(app);
        std::lock_guard lock(result->mutex);
        EXPECT_TRUE(result->ready);
        return result->pixels;
    }
    as::Handle<as::Image> target_image;
    std::vector<as::Handle<as::Image>> targets;
};

std::array<int, 4> rgba(const Pixels& p, uint32_t x, uint32_t y) {
    const uint8_t* t = p.at(x, y);
    return {t[0], t[1], t[2], t[3]};
}

TEST_F(RenderWorldTest, ClearColourOfTheWorldOrTheCamera) {
    app.world().resource<ClearColor>().color = {1.0f, 0.0f, 51.0f / 255.0f, 1.0f};
    auto result = camera(8, as::TextureFormat::Bgra8Unorm);
    Pixels p = frame(result);
    ASSERT_EQ(p.width, 8u);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(rgba(p, x, y), (std::array<int, 4>{255, 0, 51, 255}));
    EXPECT_FALSE(app.world().resource<kelva_engine::window::FramePacing>().presented) << "no window paced this frame";
    // A second camera with its own colour on its own image.
    auto own = camera(4, as::TextureFormat::Rgba8Unorm, {ClearColorConfig::Kind::Custom, {0, 1, 0, 1}});
    Pixels q = frame(own);
    EXPECT_EQ(rgba(q, 3, 3), (std::array<int, 4>{0, 255, 0, 255}));
}

as::Mesh triangle_mesh(const float corners[3][2], uint32_t size, bool with_uv) {
    as::Mesh mesh;
    std::vector<float> pos, uv;
    for (int i = 0; i < 3; ++i) {
        pos.insert(pos.end(), {corners[i][0], float(size) - corners[i][1], -1.0f});
        uv.insert(uv.end(), {corners[i][0] / size, corners[i][1] / size});
    }
    auto bytes = [](const std::vector<float>& v) {
        std::vector<uint8_t> b(v.size() * 4);
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    };
    EXPECT_TRUE(mesh.insert_attribute(as::attribute_position, {as::VertexFormat::Float32x3, bytes(pos)}).ok());
    if (with_uv) {
        EXPECT_TRUE(mesh.insert_attribute(as::attribute_uv_0, {as::VertexFormat::Float32x2, bytes(uv)}).ok());
    }
    return mesh;
}

// The 4x4 nearest texture on a triangle whose texture coordinates are its pixel position / 32:
// texel boundaries and edges avoid every pixel centre, so the CPU gives the exact image.
TEST_F(RenderWorldTest, TexturedTriangleMatchesTheCpuImage) {
    constexpr uint32_t size = 32;
    const float corners[3][2] = {{2.25f, 3.125f}, {29.75f, 6.375f}, {12.375f, 28.875f}};
    std::vector<uint8_t> texels(64);
    for (int i = 0; i < 16; ++i) {
        texels[i * 4 + 0] = uint8_t(i * 16);
        texels[i * 4 + 1] = uint8_t(255 - i * 13);
        texels[i * 4 + 2] = uint8_t((i * 37) & 255);
        texels[i * 4 + 3] = 255;
    }
    auto result = camera(size, as::TextureFormat::Rgba8Unorm);
    auto texture = store<as::Image>().add({4, 4, as::TextureFormat::Rgba8Unorm, texels, as::DefaultSampler{}});
    StandardMaterial material;
    material.base_color_texture = texture;
    material.double_sided = true;
    auto mat = store<StandardMaterial>().add(material);
    auto mesh = store<as::Mesh>().add(triangle_mesh(corners, size, true));
    app.world().spawn(Mesh3d{mesh}, StandardMaterial3d{mat}, Transform{}, Visibility::Inherited);
    Pixels p = frame(result);

    auto edge = [](const float* a, const float* b, double x, double y) {
        return (double(b[0]) - a[0]) * (y - a[1]) - (double(b[1]) - a[1]) * (x - a[0]);
    };
    int covered = 0;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            double cx = x + 0.5, cy = y + 0.5;
            double e[3] = {edge(corners[0], corners[1], cx, cy), edge(corners[1], corners[2], cx, cy),
                           edge(corners[2], corners[0], cx, cy)};
            bool inside = (e[0] > 0 && e[1] > 0 && e[2] > 0) || (e[0] < 0 && e[1] < 0 && e[2] < 0);
            std::array<int, 4> want{0, 0, 0, 255};  // the default clear colour
            if (inside) {
                ++covered;
                int tx = int(std::floor(cx / size * 4)), ty = int(std::floor(cy / size * 4));
                const uint8_t* t = &texels[(ty * 4 + tx) * 4];
                want = {t[0], t[1], t[2], t[3]};
            }
            ASSERT_EQ(rgba(p, x, y), want) << "pixel " << x << "," << y;
        }
    EXPECT_GT(covered, 200);
}

// The alpha mode is one specialisation constant of one shader variant: masked, a texel below
// the cut-off leaves the clear colour; opaque, it is drawn with full alpha.
TEST_F(RenderWorldTest, TwoImagesFromOneSpecialisationConstant) {
    const float corners[3][2] = {{-8, -8}, {24, -8}, {-8, 24}};
    auto result = camera(4, as::TextureFormat::Rgba8Unorm, {ClearColorConfig::Kind::Custom, {0, 0, 1, 1}});
    auto texture = store<as::Image>().add({1, 1, as::TextureFormat::Rgba8Unorm, {200, 100, 50, 64}, as::DefaultSampler{}});
    StandardMaterial material;
    material.base_color_texture = texture;
    material.double_sided = true;
    material.alpha_mode = AlphaMode::Mask;
    auto mat = store<StandardMaterial>().add(material);
    auto mesh = store<as::Mesh>().add(triangle_mesh(corners, 4, true));
    app.world().spawn(Mesh3d{mesh}, StandardMaterial3d{mat}, Transform{}, Visibility::Inherited);
    EXPECT_EQ(rgba(frame(result), 1, 1), (std::array<int, 4>{0, 0, 255, 255})) << "masked out";
    store<StandardMaterial>().get_mut(mat.id())->alpha_mode = AlphaMode::Opaque;
    EXPECT_EQ(rgba(frame(result), 1, 1), (std::array<int, 4>{200, 100, 50, 255}));
    int variants = 0;
    for (auto& s : kelva_engine_shaders()) variants += s.defines == "VERTEX_UVS";
    EXPECT_EQ(variants, 2) << "the alpha mode makes no variant of its own";
}

// Changing an image's sampler reaches the materials drawn with it: the readback shows the
// switch from nearest to linear filtering and back.
TEST_F(RenderWorldTest, SamplerChangeShowsInTheReadback) {
    const float corners[3][2] = {{0, 0}, {8, 0}, {0, 8}};  // uv = pixel / 4 over a 4x1 target
    auto result = camera(4, as::TextureFormat::Rgba8Unorm);
    // Black then white: u = (x + 0.5) / 4 falls a quarter texel off the texel centres.
    auto texture = store<as::Image>().add({2, 1, as::TextureFormat::Rgba8Unorm, {0, 0, 0, 255, 255, 255, 255, 255},
                                           as::DefaultSampler{}});
    StandardMaterial material;
    material.base_color_texture = texture;
    material.double_sided = true;
    auto mat = store<StandardMaterial>().add(material);
    auto mesh = store<as::Mesh>().add(triangle_mesh(corners, 4, true));
    app.world().spawn(Mesh3d{mesh}, StandardMaterial3d{mat}, Transform{}, Visibility::Inherited);
    auto row = [&](const Pixels& p) {
        std::vector<int> out;
        for (uint32_t x = 0; x < 4; ++x) out.push_back(p.at(x, 3)[0]);
        return out;
    };
    EXPECT_EQ(row(frame(result)), (std::vector<int>{0, 0, 255, 255})) << "the default sampler is nearest";
    as::SamplerDescriptor linear;
    linear.mag_filter = linear.min_filter = as::Filter::Linear;
    store<as::Image>().get_mut(texture.id())->sampler = linear;
    std::vector<int> blended = row(frame(result));
    EXPECT_EQ(blended[0], 0);
    EXPECT_GT(blended[1], 0);
    EXPECT_LT(blended[1], 128);
    EXPECT_GT(blended[2], 128);
    EXPECT_LT(blended[2], 255);
    EXPECT_EQ(blended[3], 255);
    store<as::Image>().get_mut(texture.id())->sampler = as::DefaultSampler{};
    EXPECT_EQ(row(frame(result)), (std::vector<int>{0, 0, 255, 255}));
}

// Meshes dropped while their frame may still be drawing live on until it is done (validation
// watches), and a mesh whose material waits for its texture is simply not drawn yet.
TEST_F(RenderWorldTest, DroppedMeshesAndWaitingMaterials) {
    const float corners[3][2] = {{-8, -8}, {24, -8}, {-8, 24}};
    auto result = camera(4, as::TextureFormat::Rgba8Unorm);
    StandardMaterial plain;
    plain.base_color = {1, 0, 0, 1};
    plain.double_sided = true;
    auto mat = store<StandardMaterial>().add(plain);
    for (int i = 0; i < 3; ++i) {
        auto mesh = store<as::Mesh>().add(triangle_mesh(corners, 4, false));
        Entity e = app.world().spawn(Mesh3d{mesh}, StandardMaterial3d{mat}, Transform{}, Visibility::Inherited);
        EXPECT_EQ(rgba(frame(result), 2, 2), (std::array<int, 4>{255, 0, 0, 255}));
        (void)app.world().despawn(e);  // its mesh handle goes with it
    }
    app.update();
    EXPECT_EQ(rgba(frame(result), 2, 2), (std::array<int, 4>{0, 0, 0, 255}));
}

// The main-world side of screenshots: a finished capture is triggered on its entity, reaching
// its observers in order, once, and the entity goes with them; a failed one (no pixels) reaches
// none. The window test covers capturing.
TEST_F(RenderWorldTest, FinishedScreenshotsReachTheirObserversOnce) {
    auto finished = [&](Pixels pixels, std::vector<std::string>& calls) {
        Screenshot shot;
        shot.result->ready = true;
        shot.result->pixels = std::move(pixels);
        Entity e = app.world().spawn(shot);
        auto first = observe(app.world(), e, "first", [&calls](On<ScreenshotCaptured> c, Commands commands) {
            calls.push_back(fmt::format("first {}x{} on {}", c->image.width, c->image.height, c.entity().to_string()));
            commands.spawn(Transform{});  // observers may change the world
        });
        auto second = observe(app.world(), e, "second", [&calls](On<ScreenshotCaptured> c) {
            calls.push_back(fmt::format("second {}", c->image.at(1, 0)[2]));
        });
        EXPECT_TRUE(first.ok() && second.ok());
        return std::tuple(e, *first, *second);
    };
    std::vector<std::string> calls;
    auto [ok, ok_first, ok_second] = finished(Pixels{2, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8}}, calls);
    std::vector<std::string> failed_calls;
    auto [failed, failed_first, failed_second] = finished(Pixels{}, failed_calls);
    app.update();
    app.update();
    EXPECT_EQ(calls, (std::vector<std::string>{fmt::format("first 2x1 on {}", ok.to_string()), "second 7"}));
    EXPECT_TRUE(failed_calls.empty());
    for (Entity gone : {ok, ok_first, ok_second, failed, failed_first, failed_second})
        EXPECT_FALSE(app.world().alive(gone)) << gone.to_string();

    EXPECT_FALSE(encode_screenshot_png(Pixels{1, 1, 16, std::vector<uint8_t>(16)}).ok()) << "only RGBA8 is saved";
    EXPECT_FALSE(encode_screenshot_png(Pixels{2, 2, 4, std::vector<uint8_t>(4)}).ok()) << "too few bytes";
}

// Pipelines are specialised once per mesh and view, and again only for meshes whose mesh or
// material (handle or asset) changed; each change shows in the next frame's image.
TEST_F(RenderWorldTest, ChangesRespecialiseOnlyTheMeshesTheyTouch) {
    const float top_left[3][2] = {{0, 0}, {4, 0}, {0, 4}};      // covers pixel (1,1)
    const float bottom_right[3][2] = {{4, 4}, {8, 4}, {4, 8}};  // covers pixel (5,5)
    auto result = camera(8, as::TextureFormat::Rgba8Unorm);
    auto material = [&](std::array<float, 4> colour) {
        StandardMaterial m;
        m.base_color = colour;
        m.double_sided = true;
        return store<StandardMaterial>().add(m);
    };
    auto red = material({1, 0, 0, 1});
    auto blue = material({0, 0, 1, 1});
    auto mesh_a = store<as::Mesh>().add(triangle_mesh(top_left, 8, false));
    Entity a = app.world().spawn(Mesh3d{mesh_a}, StandardMaterial3d{red}, Transform{}, Visibility::Inherited);
    Entity b = app.world().spawn(Mesh3d{store<as::Mesh>().add(triangle_mesh(bottom_right, 8, false))},
                                 StandardMaterial3d{blue}, Transform{}, Visibility::Inherited);
    auto specialised = [&] {
        std::vector<Entity> out;
        for (auto& [view, entity] : render_app(app)->world().resource<SpecializedThisFrame>().pairs) out.push_back(entity);
        std::sort(out.begin(), out.end());
        return out;
    };
    using Colour = std::array<int, 4>;
    const Colour r{255, 0, 0, 255}, g{0, 255, 0, 255}, bl{0, 0, 255, 255};
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<Entity> specialised;
        Colour at_a, at_b;
    };
    const std::vector<Step> steps = {
        {"first frame", [] {}, {std::min(a, b), std::max(a, b)}, r, bl},
        {"nothing changed", [] {}, {}, r, bl},
        {"a's material asset", [&] { store<StandardMaterial>().get_mut(red.id())->base_color = {0, 1, 0, 1}; }, {a}, g, bl},
        {"b's material turns blended", [&] { store<StandardMaterial>().get_mut(blue.id())->alpha_mode = AlphaMode::Blend; },
         {b}, g, bl},
        {"b's material handle", [&] { app.world().get_mut<StandardMaterial3d>(b)->material = red; }, {b}, g, g},
        {"a's mesh asset", [&] { *store<as::Mesh>().get_mut(mesh_a.id()) = triangle_mesh(top_left, 8, true); }, {a}, g, g},
        {"nothing changed again", [] {}, {}, g, g},
    };
    for (const Step& step : steps) {
        step.change();
        Pixels p = frame(result);
        EXPECT_EQ(specialised(), step.specialised) << step.what;
        EXPECT_EQ(rgba(p, 1, 1), step.at_a) << step.what;
        EXPECT_EQ(rgba(p, 5, 5), step.at_b) << step.what;
    }
    // A despawned mesh's pipelines go with it; the other stays as it was.
    (void)app.world().despawn(a);
    Pixels p = frame(result);
    EXPECT_TRUE(specialised().empty());
    EXPECT_EQ(rgba(p, 1, 1), (Colour{0, 0, 0, 255}));
    EXPECT_EQ(rgba(p, 5, 5), g);
}

// Transmissive meshes are drawn after the alpha-mask phase and before the transparent one, back
// to front; a system after the transmissive sort may reorder them.
TEST_F(RenderWorldTest, TransmissivePhaseSortedBackToFrontAndEditableAfterTheSort) {
    const float whole[3][2] = {{-8, -8}, {24, -8}, {-8, 24}};
    const float corner[3][2] = {{5, 5}, {9, 5}, {5, 9}};  // covers pixel (5,5) only of the three checked
    auto result = camera(8, as::TextureFormat::Rgba8Unorm);
    auto material = [&](std::array<float, 4> colour, float transmission) {
        StandardMaterial m;
        m.base_color = colour;
        m.alpha_mode = AlphaMode::Blend;
        m.specular_transmission = transmission;
        m.double_sided = true;
        return store<StandardMaterial>().add(m);
    };
    auto spawn = [&](const float (&corners)[3][2], as::Handle<StandardMaterial> m, float z) {
        Transform t;
        t.translation.z = z;
        app.world().spawn(Mesh3d{store<as::Mesh>().add(triangle_mesh(corners, 8, false))}, StandardMaterial3d{m}, t,
                          Visibility::Inherited);
    };
    spawn(whole, material({1, 0, 0, 1}, 0.5f), -2);   // near transmissive
    spawn(whole, material({0, 1, 0, 1}, 0.5f), -20);  // far transmissive
    spawn(corner, material({0, 0, 1, 1}, 0.0f), -60); // transparent, farthest of all
    Pixels p = frame(result);
    EXPECT_EQ(rgba(p, 1, 1), (std::array<int, 4>{255, 0, 0, 255})) << "the near one is drawn last";
    EXPECT_EQ(rgba(p, 5, 5), (std::array<int, 4>{0, 0, 255, 255})) << "the transparent phase comes after";

    auto reverse = [](World& rw) {
        rw.for_each_entity([&](Entity e) {
            if (auto* phases = rw.get_mut<ViewPhases>(e)) std::reverse(phases->transmissive.begin(), phases->transmissive.end());
        });
    };
    render_app(app)->add_systems(RenderSchedule, system("reverse_transmissive", reverse)
                                                     .in_set(render_set(RenderSet::PhaseSort))
                                                     .after(transmissive_sort_set()));
    p = frame(result);
    EXPECT_EQ(rgba(p, 1, 1), (std::array<int, 4>{0, 255, 0, 255})) << "the edited order is the one drawn";
    EXPECT_EQ(rgba(p, 5, 5), (std::array<int, 4>{0, 0, 255, 255}));
}

// A view node runs for the views carrying its parts (copied from their cameras) and is skipped
// for the others, whose frame goes on.
struct Marked {
    int tag = 0;
};
struct NodeInput {};

TEST_F(RenderWorldTest, ViewNodesRunForMatchingViewsOnly) {
    auto plain = camera(4, as::TextureFormat::Rgba8Unorm, {ClearColorConfig::Kind::Custom, {0, 1, 0, 1}});
    auto marked = camera(4, as::TextureFormat::Rgba8Unorm, {ClearColorConfig::Kind::Custom, {1, 0, 0, 1}});
    Entity marked_camera;
    app.world().for_each_entity([&](Entity e) {
        if (app.world().has<Camera>(e)) marked_camera = e;  // the later one
    });
    (void)app.world().insert(marked_camera, Marked{7});
    RenderApp& render = *render_app(app);
    extract_camera_component<Marked>(render);
    auto seen = std::make_shared<std::vector<int>>();
    add_view_node(render, ViewNode{"test_node",
                                   [](const World& w, Entity view) { return w.has<Marked>(view); },
                                   {{"NodeInput", [](const World& w) { return w.contains_resource<NodeInput>(); }}},
                                   [seen](ViewNodeContext& c) {
                                       seen->push_back(c.render.get<Marked>(c.view)->tag);
                                       return kelva_base::Status{};
                                   }});
    (void)frame(marked);
    EXPECT_TRUE(seen->empty()) << "its resource is missing: refused";
    render.world().insert_resource(NodeInput{});
    Pixels a = frame(plain);
    EXPECT_EQ(*seen, (std::vector<int>{7})) << "one run, for the marked view";
    EXPECT_EQ(rgba(a, 0, 0), (std::array<int, 4>{0, 255, 0, 255})) << "the skipped view is still drawn";
    EXPECT_EQ(rgba(frame(marked), 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
}

// The node's skip rules without a GPU: no current view and a view without the parts are quiet
// skips; a missing resource refuses the node.
TEST(ViewNode, SkipsAndRefusals) {
    World render;
    Entity with = render.spawn(Marked{});
    Entity without = render.spawn(NodeInput{});
    Entity gone = render.spawn(Marked{});
    (void)render.despawn(gone);
    int runs = 0;
    ViewNode node{"node", [](const World& w, Entity v) { return w.has<Marked>(v); },
                  {{"NodeInput", [](const World& w) { return w.contains_resource<NodeInput>(); }}},
                  [&](ViewNodeContext&) {
                      ++runs;
                      return kelva_base::Status{};
                  }};
    struct Case {
        std::optional<Entity> view;
        bool resource;
        ViewNodeOutcome want;
    };
    for (const Case& c : {Case{std::nullopt, true, ViewNodeOutcome::NoCurrentView},
                          Case{gone, true, ViewNodeOutcome::NoCurrentView},
                          Case{without, true, ViewNodeOutcome::ViewMismatch},
                          Case{with, false, ViewNodeOutcome::MissingResource},
                          Case{with, true, ViewNodeOutcome::Ran}}) {
        if (c.resource) render.insert_resource(NodeInput{});
        else render.remove_resource<NodeInput>();
        EXPECT_EQ(run_view_node(node, render, c.view, VK_NULL_HANDLE), c.want);
    }
    EXPECT_EQ(runs, 1);
    node.run = [](ViewNodeContext&) { return kelva_base::Status(kelva_base::Error("no pipeline yet")); };
    EXPECT_EQ(run_view_node(node, render, with, VK_NULL_HANDLE), ViewNodeOutcome::Failed);
}

// Prepasses: the main pass keeps the prepass depth (a near surface hides a far one, and both are
// still drawn at their own depth), masked texels are cut out of the prepass too, and a normal
// prepass leaves world normals (as normal * 0.5 + 0.5) for later passes.
struct PrepassCase {
    const char* name;
    bool normals;
    bool near_masked_out;
    std::array<int, 4> at_1_1;
};
class PrepassTest : public RenderWorldTest, public ::testing::WithParamInterface<PrepassCase> {};

TEST_P(PrepassTest, DepthIsKeptAndNormalsAreWritten) {
    if (!ready) return;
    const PrepassCase& c = GetParam();
    // Front-facing (counter-clockwise as seen), so the normals are not flipped.
    const float near_corners[3][2] = {{0, 0}, {0, 10}, {10, 0}};  // pixel (1,1) is covered, (6,6) is not
    const float whole[3][2] = {{-8, -8}, {-8, 24}, {24, -8}};
    auto with_normal = [](as::Mesh mesh, glm::vec3 n) {
        std::vector<uint8_t> bytes(36);
        for (int i = 0; i < 3; ++i) std::memcpy(bytes.data() + i * 12, &n, 12);
        EXPECT_TRUE(mesh.insert_attribute(as::attribute_normal, {as::VertexFormat::Float32x3, bytes}).ok());
        return mesh;
    };
    auto result = camera(8, as::TextureFormat::Rgba8Unorm);
    Entity cam;
    app.world().for_each_entity([&](Entity e) { if (app.world().has<Camera>(e)) cam = e; });
    if (c.normals) (void)app.world().insert(cam, NormalPrepass{});
    else (void)app.world().insert(cam, DepthPrepass{});
    RenderApp& render = *render_app(app);
    extract_camera_component<NormalPrepass>(render);
    auto normals = std::make_shared<std::optional<Readback>>();
    add_view_node(render, ViewNode{"read_normals", [](const World& w, Entity v) { return w.has<NormalPrepass>(v); }, {},
                                   [normals](ViewNodeContext& ctx) -> kelva_base::Status {
                                       auto* t = ctx.render.get<ViewPrepassTextures>(ctx.view);
                                       if (!t || !t->normals) return kelva_base::Error("no normals");
                                       KELVA_TRY_ASSIGN(auto r, read_image(*ctx.render.resource<RenderDevice>().ctx,
                                                                           *t->normals, ctx.cmd));
                                       *normals = std::move(r);
                                       return {};
                                   }});
    StandardMaterial red;
    red.base_color = {1, 0, 0, 1};
    if (c.near_masked_out) {
        red.alpha_mode = AlphaMode::Mask;
        red.base_color_texture = store<as::Image>().add({1, 1, as::TextureFormat::Rgba8Unorm, {255, 255, 255, 64}, as::DefaultSampler{}});
    }
    StandardMaterial green;
    green.base_color = {0, 1, 0, 1};
    Transform near_t, far_t;
    near_t.translation.z = -2;
    far_t.translation.z = -20;
    app.world().spawn(Mesh3d{store<as::Mesh>().add(with_normal(triangle_mesh(near_corners, 8, true), {0.6f, -0.48f, 0.64f}))},
                      StandardMaterial3d{store<StandardMaterial>().add(red)}, near_t, Visibility::Inherited);
    app.world().spawn(Mesh3d{store<as::Mesh>().add(with_normal(triangle_mesh(whole, 8, true), {-0.6f, 0.48f, 0.64f}))},
                      StandardMaterial3d{store<StandardMaterial>().add(green)}, far_t, Visibility::Inherited);
    Pixels p = frame(result);
    EXPECT_EQ(rgba(p, 1, 1), c.at_1_1);
    EXPECT_EQ(rgba(p, 6, 6), (std::array<int, 4>{0, 255, 0, 255}));
    if (!c.normals) {
        EXPECT_FALSE(normals->has_value()) << "no normals without a normal prepass";
        return;
    }
    ASSERT_TRUE(normals->has_value());
    ASSERT_TRUE((*normals)->ready());
    auto n = (*normals)->take();
    ASSERT_TRUE(n.ok());
    std::array<int, 4> near_normal{204, 66, 209, 255}, far_normal{51, 189, 209, 255};
    EXPECT_EQ(rgba(*n, 1, 1), c.near_masked_out ? far_normal : near_normal);
    EXPECT_EQ(rgba(*n, 6, 6), far_normal);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PrepassTest,
                         ::testing::Values(PrepassCase{"depth", false, false, {255, 0, 0, 255}},
                                           PrepassCase{"normals", true, false, {255, 0, 0, 255}},
                                           PrepassCase{"masked_out", true, true, {0, 255, 0, 255}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Transmission steps: the transmissive phase drawn in parts, the frame so far copied to the
// view's transmission texture before each; the copy after the last part's start shows what the
// earlier parts drew. The final image does not depend on the steps.
struct TransmissionCase {
    const char* name;
    std::optional<size_t> steps;
    std::optional<std::array<int, 4>> texture_at_1_1;  // none: the view has no texture
};
class TransmissionTest : public RenderWorldTest, public ::testing::WithParamInterface<TransmissionCase> {};

TEST_P(TransmissionTest, PartsSeeWhatEarlierPartsDrew) {
    if (!ready) return;
    const TransmissionCase& c = GetParam();
    const float whole[3][2] = {{-8, -8}, {24, -8}, {-8, 24}};
    auto result = camera(4, as::TextureFormat::Rgba8Unorm);
    Entity cam;
    app.world().for_each_entity([&](Entity e) { if (app.world().has<Camera>(e)) cam = e; });
    if (c.steps) (void)app.world().insert(cam, ScreenSpaceTransmission{*c.steps});
    auto copy = std::make_shared<std::optional<Readback>>();
    add_view_node(*render_app(app),
                  ViewNode{"read_transmission", [](const World& w, Entity v) { return w.has<ViewTransmissionTexture>(v); }, {},
                           [copy](ViewNodeContext& ctx) -> kelva_base::Status {
                               KELVA_TRY_ASSIGN(auto r, read_image(*ctx.render.resource<RenderDevice>().ctx,
                                                                   *ctx.render.get<ViewTransmissionTexture>(ctx.view)->image, ctx.cmd));
                               *copy = std::move(r);
                               return {};
                           }});
    for (auto [colour, z] : {std::pair{std::array<float, 4>{0, 1, 0, 1}, -20.0f}, std::pair{std::array<float, 4>{1, 0, 0, 1}, -2.0f}}) {
        StandardMaterial m;
        m.base_color = colour;
        m.alpha_mode = AlphaMode::Blend;
        m.specular_transmission = 1.0f;
        m.double_sided = true;
        Transform t;
        t.translation.z = z;
        app.world().spawn(Mesh3d{store<as::Mesh>().add(triangle_mesh(whole, 4, false))}, StandardMaterial3d{store<StandardMaterial>().add(m)},
                          t, Visibility::Inherited);
    }
    EXPECT_EQ(rgba(frame(result), 1, 1), (std::array<int, 4>{255, 0, 0, 255}));
    if (!c.texture_at_1_1) {
        EXPECT_FALSE(copy->has_value());
        return;
    }
    ASSERT_TRUE(copy->has_value());
    auto pixels = (*copy)->take();
    ASSERT_TRUE(pixels.ok());
    EXPECT_EQ(rgba(*pixels, 1, 1), *c.texture_at_1_1);
}

INSTANTIATE_TEST_SUITE_P(Steps, TransmissionTest,
                         ::testing::Values(TransmissionCase{"no_setting", std::nullopt, std::nullopt},
                                           TransmissionCase{"one", 1, std::array<int, 4>{0, 0, 0, 255}},
                                           TransmissionCase{"zero_counts_as_one", 0, std::array<int, 4>{0, 0, 0, 255}},
                                           TransmissionCase{"two", 2, std::array<int, 4>{0, 255, 0, 255}},
                                           TransmissionCase{"more_than_meshes", 5, std::array<int, 4>{0, 255, 0, 255}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
