// labels: render
#include "engine/assets/mesh.hpp"
#include "render/fog/extension.hpp"
#include "render/fog/prepare.hpp"
#include "render/fog/specialize.hpp"
#include "render/material.hpp"
#include "render/material_extraction.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace kelva_render;
using namespace kelva_render::fog;
using kelva_engine::assets::Assets;
using kelva_engine::assets::Image;
using kelva_engine::assets::Mesh;
using kelva_engine::assets::VertexAttributeValues;
using kelva_engine::gpu::CompareOp;
using kelva_engine::gpu::DepthState;
using kelva_engine::gpu::PipelineDesc;
using kelva_engine::gpu::ShaderRef;

uint32_t u32_at(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
float f32_at(const uint8_t* p) {
    uint32_t v = u32_at(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

TEST(FogBlocks, ModelUniformPlacesEveryFieldAtItsOffset) {
    ModelExtension m;
    m.fog.color = {1, 2, 3, 4};
    m.fog.clipping = {5, 6, 7, 8};
    for (int i = 0; i < 16; ++i) m.fog.table[i] = {float(100 + 4 * i), float(101 + 4 * i), float(102 + 4 * i), float(103 + 4 * i)};
    m.fog.water = {9, 0, 0, 0};
    m.fog.ambient = {10, 0, 0, 0};
    m.fog.directional = {11, 0, 0, 0};
    m.fog.direction = {12, 0, 0, 0};
    m.fog.lighting = {13, 0, 0, 0};
    m.placement = {{{20, 21, 22, 23}, {24, 25, 26, 27}, {28, 29, 30, 31}, {32, 33, 34, 35}}};
    m.parameters = {40, 0, 0, 0};
    m.solid_color = {41, 0, 0, 0};
    m.compositing = {42, 0, 0, 0};
    m.chroma_key = {43, 0, 0, 0};
    m.texture_layout = {16777217u, 0xFFFFFFFFu, 3u, 0x80000001u};  // above 2^24: no exact float form
    m.texture_scale = {44, 0, 0, 0};
    auto b = model_uniform_bytes(m);
    ASSERT_EQ(b.size(), 544u);
    struct Row {
        size_t offset;
        float value;
    };
    for (Row r : {Row{0, 1}, {12, 4}, {16, 5}, {32, 100}, {284, 163}, {288, 9}, {304, 10}, {320, 11}, {336, 12},
                  {352, 13}, {368, 20}, {428, 35}, {432, 40}, {448, 41}, {464, 42}, {480, 43}, {512, 44}})
        EXPECT_EQ(f32_at(&b[r.offset]), r.value) << "offset " << r.offset;
    EXPECT_EQ(m.fog.table_entry(63), 163.0f) << "entry 63 is the w of the sixteenth vector";
    EXPECT_EQ(u32_at(&b[496]), 16777217u);
    EXPECT_EQ(u32_at(&b[500]), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(&b[504]), 3u);
    EXPECT_EQ(u32_at(&b[508]), 0x80000001u);
    // The terrain block is the first 368 bytes of the model block.
    auto t = scene_fog_bytes(m.fog);
    EXPECT_TRUE(std::equal(t.begin(), t.end(), b.begin()));
}

TEST(FogBlocks, SurfaceIsOneOnlyForCalmWater) {
    ModelExtension m;
    for (bool calm : {true, false}) {
        m.calm_water = calm;
        auto b = model_uniform_bytes(m);
        EXPECT_EQ(u32_at(&b[528]), calm ? 0x3F800000u : 0u);
        for (size_t o : {532, 536, 540}) {
            EXPECT_EQ(u32_at(&b[o]), 0u);
        }
    }
}

TEST(FogKeys, FlatDepthModesAndModernLighting) {
    struct Case {
        float x, y, chroma_w, lighting_x;
        ModelKey want;
    };
    const Case cases[] = {
        {0, 768, 0, 0, {1, 0, 1, 0, 0}},
        {0, 256, 0, 0, {1, 1, 1, 0, 0}},
        {0, 512, 0, 0, {1, 0, 0, 0, 0}},
        {0, -1, 0, 0, {1, 1, 0, 0, 0}},      // below 0 keys as 0
        {0, 70000, 0, 0, {1, 0, 1, 0, 0}},   // above 65535 keys as 65535
        {0, 767.9f, 0, 0, {1, 0, 0, 0, 0}},  // truncated: 767
        {253, 0, 1, 1, {1, 1, 0, 1, 0}},     // a flat never takes modern lighting
        {-1, 768, 0, 1, {0, 0, 1, 0, 1}},    // a model does when lighting x is set
        {-1, 0, 0, 0, {0, 1, 0, 0, 0}},
        {-0.5f, 0, 2, 0, {0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        ModelExtension m;
        m.compositing = {c.x, c.y, 0, 0};
        m.chroma_key = {0, 0, 0, c.chroma_w};
        m.fog.lighting = {c.lighting_x, 0, 0, 0};
        ModelKey k = model_key(m);
        EXPECT_EQ(k, c.want) << "compositing (" << c.x << ", " << c.y << ") chroma w " << c.chroma_w << " lighting "
                             << c.lighting_x;
    }
    TerrainExtension t;
    EXPECT_EQ(terrain_key(t).modern_lighting, 0);
    t.fog.lighting[0] = 2;
    EXPECT_EQ(terrain_key(t).modern_lighting, 1);
}

// A mesh with a position and the chosen prepared attributes.
Mesh prepared_mesh(std::vector<uint32_t> ids) {
    Mesh mesh;
    EXPECT_TRUE(mesh.insert_attribute(kelva_engine::assets::attribute_position,
                                      {kelva_engine::assets::VertexFormat::Float32x3, std::vector<uint8_t>(36)})
                    .ok());
    for (auto& p : prepared_attributes) {
        if (std::find(ids.begin(), ids.end(), p.attribute.id) == ids.end()) continue;
        EXPECT_TRUE(mesh.insert_attribute(p.attribute, {p.attribute.format, std::vector<uint8_t>(48)}).ok());
    }
    return mesh;
}

PipelineDesc base_desc(bool prepass, bool normals = false) {
    PipelineDesc d;
    d.vertex = {"embedded://kelva_render/scene_fog.glsl"};
    d.fragment = ShaderRef{"embedded://kelva_render/scene_fog.glsl"};
    if (prepass) d.vertex.defines.push_back("PREPASS_PIPELINE");
    if (normals) d.vertex.defines.push_back("NORMAL_PREPASS");
    d.buffers = {{12, {{0, VK_FORMAT_R32G32B32_SFLOAT, 0}}}};
    d.depth = DepthState{true, CompareOp::Greater};
    return d;
}

bool has(const std::vector<std::string>& v, const char* s) { return std::find(v.begin(), v.end(), s) != v.end(); }

std::vector<uint32_t> all_prepared() {
    std::vector<uint32_t> ids;
    for (auto& p : prepared_attributes) ids.push_back(p.attribute.id);
    return ids;
}

TEST(FogSpecialisation, ModelDepthStateFromTheKey) {
    struct Case {
        const char* name;
        ModelKey key;
        bool prepass, normals;
        DepthState want;
    };
    const Case cases[] = {
        {"override, no writes, always", {1, 0, 1, 0, 0}, false, false, {false, CompareOp::Always}},
        {"override, writes, nearer", {1, 1, 0, 0, 0}, false, false, {true, CompareOp::Greater}},
        {"override in a prepass", {1, 1, 1, 0, 0}, true, true, {false, CompareOp::Never}},
        {"keyed in a depth-only prepass", {0, 1, 0, 1, 0}, true, false, {false, CompareOp::Never}},
        {"keyed in a normal prepass", {0, 1, 0, 1, 0}, true, true, {true, CompareOp::Greater}},
        {"no override leaves the state", {0, 0, 1, 0, 0}, false, false, {true, CompareOp::Greater}},
    };
    Mesh mesh = prepared_mesh({});
    for (const Case& c : cases) {
        PipelineDesc d = base_desc(c.prepass, c.normals);
        ASSERT_TRUE(specialize_model(d, mesh.layout(), c.key).ok()) << c.name;
        EXPECT_EQ(d.depth->write, c.want.write) << c.name;
        EXPECT_EQ(d.depth->compare, c.want.compare) << c.name;
    }
    // Without a depth state nothing is added.
    PipelineDesc d = base_desc(false);
    d.depth.reset();
    ASSERT_TRUE(specialize_model(d, mesh.layout(), {1, 0, 1, 0, 0}).ok());
    EXPECT_FALSE(d.depth);
}

TEST(FogSpecialisation, DefinesAndAttributes) {
    Mesh full = prepared_mesh(all_prepared());
    // A prepass never gets the lighting or prepared defines.
    for (bool normals : {false, true}) {
        PipelineDesc d = base_desc(true, normals);
        ASSERT_TRUE(specialize_model(d, full.layout(), {0, 1, 0, 0, 1}).ok());
        ASSERT_TRUE(specialize_terrain(d, full.layout(), {1}).ok());
        for (const char* name : {"MODERN_LIGHTING", "PREPARED_MODEL", "PREPARED_TERRAIN"}) {
            EXPECT_FALSE(has(d.vertex.defines, name)) << name;
            EXPECT_FALSE(has(d.fragment->defines, name)) << name;
        }
        EXPECT_EQ(d.buffers[0].attributes.size(), 1u);
    }
    // Model: nine attributes at 6..14, from the mesh's own offsets.
    PipelineDesc d = base_desc(false);
    ASSERT_TRUE(specialize_model(d, full.layout(), {0, 1, 0, 0, 1}).ok());
    EXPECT_TRUE(has(d.vertex.defines, "MODERN_LIGHTING") && has(d.fragment->defines, "MODERN_LIGHTING"));
    EXPECT_TRUE(has(d.vertex.defines, "PREPARED_MODEL") && has(d.fragment->defines, "PREPARED_MODEL"));
    auto layout = full.layout();
    std::map<uint32_t, std::pair<uint32_t, VkFormat>> got;  // location -> offset, format
    for (auto& a : d.buffers[0].attributes) got[a.location] = {a.offset, a.format};
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[6], std::make_pair(layout.find(83010)->offset, VK_FORMAT_R32G32B32A32_SFLOAT));
    EXPECT_EQ(got[7], std::make_pair(layout.find(83002)->offset, VK_FORMAT_R32G32B32A32_SINT));
    EXPECT_EQ(got[10], std::make_pair(layout.find(83005)->offset, VK_FORMAT_R32G32B32A32_UINT));
    EXPECT_EQ(got[14], std::make_pair(layout.find(83009)->offset, VK_FORMAT_R32G32B32A32_UINT));
    // Terrain: Texture0 at 4, not 12; projected at 8.
    PipelineDesc t = base_desc(false);
    ASSERT_TRUE(specialize_terrain(t, full.layout(), {0}).ok());
    EXPECT_TRUE(has(t.vertex.defines, "PREPARED_TERRAIN"));
    EXPECT_FALSE(has(t.vertex.defines, "MODERN_LIGHTING"));
    got.clear();
    for (auto& a : t.buffers[0].attributes) got[a.location] = {a.offset, a.format};
    EXPECT_EQ(got[4].first, layout.find(83005)->offset);
    EXPECT_EQ(got[8].first, layout.find(83001)->offset);
    EXPECT_EQ(got[12].first, layout.find(83006)->offset);
    EXPECT_EQ(got[15].first, layout.find(83009)->offset);
}

TEST(FogSpecialisation, MeshesWithoutAProjectedAttributeKeepTheStandardLayout) {
    // Some prepared attributes, but no projected one: nothing is added.
    Mesh partial = prepared_mesh({83002, 83005, 83009});
    PipelineDesc d = base_desc(false);
    ASSERT_TRUE(specialize_model(d, partial.layout(), {}).ok());
    ASSERT_TRUE(specialize_terrain(d, partial.layout(), {}).ok());
    EXPECT_TRUE(d.vertex.defines.empty());
    EXPECT_EQ(d.buffers[0].attributes.size(), 1u);
}

TEST(FogSpecialisation, AMissingPreparedAttributeFailsNamingIt) {
    std::vector<uint32_t> ids = all_prepared();
    std::erase(ids, 83003u);
    Mesh mesh = prepared_mesh(ids);
    PipelineDesc d = base_desc(false);
    auto model = specialize_model(d, mesh.layout(), {});
    ASSERT_FALSE(model.ok());
    EXPECT_EQ(model.error().message(), "missing vertex attribute: Terrain_Green (83003)");
    PipelineDesc t = base_desc(false);
    EXPECT_FALSE(specialize_terrain(t, mesh.layout(), {}).ok());
}

TEST(MaterialStages, EachKindsTable) {
    auto paths = [](const StageTable& t) {
        std::vector<std::pair<MaterialStage, std::string>> out;
        for (size_t i = 0; i < t.size(); ++i) out.emplace_back(t[i].first, t[i].second.path);
        return out;
    };
    using P = std::vector<std::pair<MaterialStage, std::string>>;
    const std::string fog = "embedded://kelva_render/scene_fog.glsl", terrain = "embedded://kelva_render/terrain.glsl",
                      sky = "embedded://kelva_render/sky.glsl", standard(standard_fragment),
                      prepass(standard_prepass_fragment);
    EXPECT_EQ(paths(resolve_stage_table(model_stage_choices(), true)),
              (P{{MaterialStage::MainVertex, fog},
                 {MaterialStage::MainFragment, fog},
                 {MaterialStage::PrepassFragment, "embedded://kelva_render/model_prepass.glsl"},
                 {MaterialStage::DeferredFragment, standard}}));
    EXPECT_EQ(paths(resolve_stage_table(terrain_stage_choices(), true)),
              (P{{MaterialStage::MainVertex, terrain},
                 {MaterialStage::MainFragment, terrain},
                 {MaterialStage::PrepassFragment, prepass},
                 {MaterialStage::DeferredFragment, standard}}));
    EXPECT_EQ(paths(resolve_stage_table(shadow_stage_choices(), true)),
              (P{{MaterialStage::MainFragment, standard},
                 {MaterialStage::PrepassFragment, prepass},
                 {MaterialStage::DeferredFragment, standard}}));
    EXPECT_EQ(paths(resolve_stage_table(sky_stage_choices(), false)),
              (P{{MaterialStage::MainVertex, sky}, {MaterialStage::MainFragment, sky}}));
}

TEST(MaterialExtraction, EventsDecideWhatIsCopied) {
    Assets<ModelMaterial> store;
    auto kept = store.add({});
    auto dropped = store.add({});
    dropped = {};  // added and released by its last user in the same frame
    store.track_drops();
    for (int i = 0; i < 3; ++i) store.get_mut(kept.id())->extension.parameters[0] = float(i);
    auto events = store.take_events();
    auto batch = extract_materials<ModelMaterial>(events, store);
    ASSERT_EQ(batch.copies.size(), 1u) << "modified three times, copied once; the dropped one not at all";
    EXPECT_EQ(batch.copies[0].first, kept.id());
    EXPECT_EQ(batch.copies[0].second.extension.parameters[0], 2.0f) << "the copy is taken at extraction";
    EXPECT_EQ(batch.added, std::vector<AssetId>{kept.id()});
    EXPECT_EQ(batch.modified, std::vector<AssetId>{kept.id()});
    ASSERT_EQ(batch.removed.size(), 1u);
    EXPECT_NE(batch.removed[0], kept.id());

    // Nothing changed: nothing copied.
    EXPECT_TRUE(extract_materials<ModelMaterial>(store.take_events(), store).copies.empty());
}

TEST(MaterialExtraction, RemovedFromTheStoreWhileInUseKeepsItsCopyUntilUnused) {
    Assets<TerrainMaterial> store;
    RenderMaterials<TerrainMaterial, PreparedTerrain> render;
    auto handle = store.add({});
    render.apply(extract_materials<TerrainMaterial>(store.take_events(), store), [](auto& m) { return std::optional(prepare_terrain(m)); });
    ASSERT_NE(render.get(handle.id()), nullptr);
    store.remove(handle.id());
    render.apply(extract_materials<TerrainMaterial>(store.take_events(), store), [](auto& m) { return std::optional(prepare_terrain(m)); });
    EXPECT_NE(render.get(handle.id()), nullptr) << "taken out of the store, still in use";
    AssetId id = handle.id();
    handle = {};
    store.track_drops();
    render.apply(extract_materials<TerrainMaterial>(store.take_events(), store), [](auto& m) { return std::optional(prepare_terrain(m)); });
    EXPECT_EQ(render.get(id), nullptr);
}

TEST(MaterialExtraction, ModelWaitsForItsLightImage) {
    Assets<Image> images;
    Assets<ModelMaterial> store;
    auto lights = images.add({});
    ModelMaterial m;
    m.extension.lights = lights;
    auto handle = store.add(m);
    bool uploaded = false;
    auto prepare = [&](const ModelMaterial& mm) {
        return prepare_model(mm, [&](AssetId id) { return uploaded && id == lights.id(); });
    };
    RenderMaterials<ModelMaterial, PreparedModel> render;
    render.apply(extract_materials<ModelMaterial>(store.take_events(), store), prepare);
    EXPECT_EQ(render.get(handle.id()), nullptr);
    EXPECT_EQ(render.pending_count(), 1u);
    render.apply(extract_materials<ModelMaterial>(store.take_events(), store), prepare);
    EXPECT_EQ(render.pending_count(), 1u) << "still waiting, nothing reported";
    uploaded = true;
    render.apply(extract_materials<ModelMaterial>(store.take_events(), store), prepare);
    ASSERT_NE(render.get(handle.id()), nullptr);
    EXPECT_EQ(render.get(handle.id())->lights, lights.id());
    EXPECT_EQ(render.pending_count(), 0u);
}

TEST(MaterialLayouts, BindingsAndLabels) {
    auto model = model_bind_group_layout();
    EXPECT_EQ(model.label, "ModelExtension");
    ASSERT_EQ(model.bindings.size(), 2u);
    EXPECT_EQ(model.bindings[0].binding, 50u);
    EXPECT_EQ(model.bindings[0].type, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
    EXPECT_EQ(model.bindings[1].binding, 51u);
    EXPECT_EQ(model.bindings[1].type, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE);
    EXPECT_EQ(model.bindings[1].stages, VkShaderStageFlags(VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT));
    auto terrain = terrain_bind_group_layout();
    EXPECT_EQ(terrain.label, "TerrainExtension");
    ASSERT_EQ(terrain.bindings.size(), 1u);
    EXPECT_EQ(terrain.bindings[0].binding, 50u);
    EXPECT_TRUE(shadow_bind_group_layout().bindings.empty());
}

}  // namespace
