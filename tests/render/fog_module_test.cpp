// labels: render gpu
// Setting up the fog material kinds with and without a render world, and their per-frame
// copies reaching the render world.
#include "engine/assets/changes.hpp"
#include "engine/gpu/gpu_fixture.hpp"
#include "engine/gpu/render_world.hpp"
#include "render/fog/module.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kelva_render;
using namespace kelva_render::fog;
using kelva_engine::App;
namespace as = kelva_engine::assets;

TEST(FogKinds, WithoutARenderWorldOnlyTheMainWorldPartsExist) {
    App app;
    add_model_kind(app);
    add_terrain_kind(app);
    add_shadow_kind(app);
    EXPECT_TRUE(app.world().contains_resource<as::Assets<ModelMaterial>>());
    EXPECT_TRUE(app.world().contains_resource<as::Assets<TerrainMaterial>>());
    EXPECT_TRUE(app.world().contains_resource<as::Assets<ShadowMaterial>>());
    EXPECT_EQ(kelva_engine::gpu::render_app(app), nullptr);
    // The main-world bookkeeping of pipelines to specialise again runs all the same.
    auto shadow = app.world().resource<as::Assets<ShadowMaterial>>().add({});
    auto e = app.world().spawn(kelva_engine::gpu::Mesh3d{}, kelva_engine::gpu::MeshMaterial3d<ShadowMaterial>{shadow});
    app.update();
    EXPECT_EQ(app.world().resource<kelva_engine::gpu::EntitiesNeedingSpecialization<ShadowMaterial>>().entities,
              std::vector<kelva_engine::Entity>{e});
    EXPECT_TRUE(app.world().resource<kelva_engine::gpu::EntitiesNeedingSpecialization<ModelMaterial>>().entities.empty());
}

// The fog kinds on an application with a validated render world.
using FogRenderWorld = kelva_test::RenderAppTest;

// The render world's record of a kind's entities to specialise again: the frame of their last
// change, forgotten once they no longer carry the kind.
TEST_F(FogRenderWorld, RenderWorldRecordsWhenEachEntityLastNeededSpecialising) {
    add_model_kind(app);
    add_terrain_kind(app);
    auto& render = render_world();
    auto& terrains = app.world().resource<as::Assets<TerrainMaterial>>();
    auto first = terrains.add({});
    auto second = terrains.add({});
    using kelva_engine::gpu::MeshMaterial3d;
    auto a = app.world().spawn(kelva_engine::gpu::Mesh3d{}, MeshMaterial3d<TerrainMaterial>{first});
    auto b = app.world().spawn(kelva_engine::gpu::Mesh3d{}, MeshMaterial3d<TerrainMaterial>{second});
    const auto& dirty = render.resource<kelva_engine::gpu::DirtySpecializations<TerrainMaterial>>().since;
    auto frame = [&] { return render.resource<kelva_engine::gpu::RenderFrame>().number; };
    app.update();
    const uint64_t spawned = frame();
    EXPECT_EQ(dirty.at(a), spawned);
    EXPECT_EQ(dirty.at(b), spawned);
    app.update();
    terrains.get_mut(second.id())->extension.fog.color = {1, 0, 0, 1};
    app.update();
    EXPECT_EQ(dirty.at(a), spawned);
    EXPECT_EQ(dirty.at(b), frame());
    EXPECT_TRUE(render.resource<kelva_engine::gpu::DirtySpecializations<ModelMaterial>>().since.empty());
    (void)app.world().remove<MeshMaterial3d<TerrainMaterial>>(a);
    app.update();
    EXPECT_FALSE(dirty.contains(a));
    EXPECT_TRUE(dirty.contains(b));
}

// The render world's table of which material each mesh entity uses: set when the handle
// changes, taken over by another kind in one frame, swept when the entity carries none or goes.
TEST_F(FogRenderWorld, MaterialInstancesFollowTheMainWorld) {
    add_model_kind(app);
    add_terrain_kind(app);
    auto& render = render_world();
    const auto& table = render.resource<kelva_engine::gpu::RenderMaterialInstances>().instances;
    using kelva_engine::Entity;
    using kelva_engine::type_index;
    using kelva_engine::gpu::MaterialInstance;
    using kelva_engine::gpu::MeshMaterial3d;
    auto terrain = app.world().resource<as::Assets<TerrainMaterial>>().add({});
    auto other_terrain = app.world().resource<as::Assets<TerrainMaterial>>().add({});
    auto model = app.world().resource<as::Assets<ModelMaterial>>().add({});
    Entity a = app.world().spawn(kelva_engine::gpu::Mesh3d{}, MeshMaterial3d<TerrainMaterial>{terrain});
    Entity b = app.world().spawn(kelva_engine::gpu::Mesh3d{}, MeshMaterial3d<TerrainMaterial>{terrain});
    Entity c = app.world().spawn(kelva_engine::gpu::Mesh3d{}, MeshMaterial3d<TerrainMaterial>{terrain});
    app.update();
    const MaterialInstance as_terrain{type_index<TerrainMaterial>(), terrain.id()};
    EXPECT_EQ(table.at(a), as_terrain);
    EXPECT_EQ(table.size(), 3u);

    app.world().get_mut<MeshMaterial3d<TerrainMaterial>>(c)->material = other_terrain;
    (void)app.world().remove<MeshMaterial3d<TerrainMaterial>>(a);  // a terrain no more: a model now
    (void)app.world().insert(a, MeshMaterial3d<ModelMaterial>{model});
    (void)app.world().remove<MeshMaterial3d<TerrainMaterial>>(b);  // no material at all
    app.update();
    EXPECT_EQ(table.at(a), (MaterialInstance{type_index<ModelMaterial>(), model.id()}));
    EXPECT_FALSE(table.contains(b));
    EXPECT_EQ(table.at(c), (MaterialInstance{type_index<TerrainMaterial>(), other_terrain.id()}));

    (void)app.world().despawn(c);
    app.update();
    EXPECT_FALSE(table.contains(c));
    EXPECT_EQ(table.size(), 1u);
}

TEST_F(FogRenderWorld, RenderWorldKeepsTablesAndPreparedCopies) {
    add_model_kind(app);
    add_terrain_kind(app);
    add_shadow_kind(app);
    auto& render = render_world();
    EXPECT_EQ(render.resource<MaterialStages<ModelMaterial>>().table.size(), 4u);
    EXPECT_EQ(render.resource<MaterialStages<TerrainMaterial>>().table.size(), 4u);
    EXPECT_EQ(render.resource<MaterialStages<ShadowMaterial>>().table.size(), 3u);

    // A model whose light image arrives in the same frame waits one frame; a terrain does not.
    auto& images = app.world().resource<as::Assets<as::Image>>();
    auto lights = images.add({8, 257, as::TextureFormat::Rgba8Unorm, std::vector<uint8_t>(8 * 257 * 4, 7), as::DefaultSampler{}});
    ModelMaterial model;
    model.extension.lights = lights;
    model.extension.calm_water = true;
    auto model_handle = app.world().resource<as::Assets<ModelMaterial>>().add(model);
    auto terrain_handle = app.world().resource<as::Assets<TerrainMaterial>>().add({});
    auto& models = render.resource<RenderModelMaterials>();
    app.update();
    EXPECT_EQ(models.get(model_handle.id()), nullptr);
    EXPECT_EQ(models.pending_count(), 1u);
    EXPECT_NE(render.resource<RenderTerrainMaterials>().get(terrain_handle.id()), nullptr);
    app.update();
    ASSERT_NE(models.get(model_handle.id()), nullptr);
    EXPECT_EQ(models.get(model_handle.id())->uniform[531], 0x3F) << "calm water's 1.0 in the block";

    // Released by its last user: the copy goes at the next extraction.
    as::AssetId id = model_handle.id();
    model_handle = {};
    app.update();
    EXPECT_EQ(models.get(id), nullptr);
}

}  // namespace
