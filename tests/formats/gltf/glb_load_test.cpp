// labels: gltf tool
// Every kind of scene the builder writes, checked by the Khronos validator and
// loaded back with tinygltf.
#include <gtest/gtest.h>

#include "fixtures/glb_validator.hpp"
#include "fixtures/world_builder.hpp"
#include "formats/gltf/world_conversion.hpp"
#include "formats/import/col.hpp"

#ifdef KELVA_HAVE_TINYGLTF
#include <tiny_gltf.h>
#endif

namespace {

using namespace olvex::gltf;

struct Scene {
    const char* name;
    std::vector<std::uint8_t> glb;
    builder::SceneDocument doc;
};

Scene world_scene(const char* name, const kelva_fixtures::WorldShape& shape, bool with_terrain, bool lights) {
    const auto world = kelva_fixtures::synthetic_world(shape);
    auto palette = olvex::import::col::parse_col_palette(world.palette);
    EXPECT_TRUE(palette);
    std::map<std::uint16_t, std::span<const std::uint8_t>> banks;
    for (const auto& [n, bytes] : world.banks) banks.emplace(n, bytes);
    texture_cache::TextureCache cache(banks, *palette);
    auto loaded = olvex::import::kvx::positioning::load_kvx_with_placements(world.map, world.registry, "world");
    EXPECT_TRUE(loaded);
    ConversionSettings settings{&cache, palette->flat(), false};
    olvex::OlvexResult<builder::SceneDocument> doc = olvex::OlvexError::conversion("unset");
    if (lights) {
        doc = convert_world_lights(loaded->placements.models, {{"Lamp", {1, 1, 0.5f}, {0, 2, 0}, 30}}, settings);
    } else {
        std::optional<olvex::import::wld::WldFile> wld;
        if (with_terrain) wld = *olvex::import::wld::parse_wld(world.terrain);
        doc = convert_world_terrain(wld ? &*wld : nullptr, kelva_fixtures::kTerrainBank, loaded->placements.models,
                                    settings);
    }
    EXPECT_TRUE(doc) << name;
    auto glb = write_glb(*doc);
    EXPECT_TRUE(glb);
    return {name, *glb, std::move(*doc)};
}

std::vector<Scene> scenes() {
    std::vector<Scene> out;
    out.push_back(world_scene("terrain only", {.models = 0, .placements = 0, .ropes = 0, .flats = 0}, true, false));
    out.push_back(world_scene("lights only", {.models = 0, .placements = 0, .ropes = 0, .flats = 0, .terrain = false},
                              false, true));
    out.push_back(world_scene("flats", {.models = 0, .placements = 0, .ropes = 0, .flats = 3, .terrain = false}, false,
                              false));
    out.push_back(world_scene("masked and animated models with terrain", {}, true, false));
    out.push_back(world_scene("models and lights", {.models = 4, .placements = 9}, false, true));
    return out;
}

TEST(SceneFiles, KhronosValidatorFindsNoErrors) {
    KELVA_REQUIRE_GLB_VALIDATOR();
    for (const Scene& s : scenes()) {
        auto report = kelva_fixtures::validate_glb(s.glb);
        ASSERT_TRUE(report) << s.name;
        EXPECT_EQ(report->errors, 0) << s.name << ": " << report->report;
    }
}

TEST(SceneFiles, ScenesHoldWhatTheyShould) {
    const auto all = scenes();
    auto has_mask = [](const builder::SceneDocument& d) {
        for (const auto& m : d.materials)
            if (m.masked) return true;
        return false;
    };
    auto has_animation = [](const builder::SceneDocument& d) {
        for (const auto& m : d.materials)
            if (m.extras.find("olvex_texture_animation") != std::string::npos) return true;
        return false;
    };
    EXPECT_EQ(all[0].doc.nodes.size(), 2u);
    EXPECT_EQ(all[1].doc.lights.size(), 1u);
    EXPECT_NE(all[2].doc.nodes[0].extras.find("olvex_flat"), std::string::npos);
    EXPECT_TRUE(has_mask(all[3].doc));
    EXPECT_TRUE(has_animation(all[3].doc));
}

#ifdef KELVA_HAVE_TINYGLTF
TEST(SceneFiles, TinygltfLoadsTheSameCounts) {
    for (const Scene& s : scenes()) {
        tinygltf::TinyGLTF loader;
        tinygltf::Model model;
        std::string err, warn;
        const bool ok = loader.LoadBinaryFromMemory(&model, &err, &warn, s.glb.data(), unsigned(s.glb.size()));
        ASSERT_TRUE(ok) << s.name << ": " << err;
        EXPECT_EQ(model.nodes.size(), s.doc.nodes.size()) << s.name;
        EXPECT_EQ(model.meshes.size(), s.doc.meshes.size()) << s.name;
        EXPECT_EQ(model.accessors.size(), s.doc.accessors.size()) << s.name;
        EXPECT_EQ(model.bufferViews.size(), s.doc.buffer_views.size()) << s.name;
        EXPECT_EQ(model.materials.size(), s.doc.materials.size()) << s.name;
        EXPECT_EQ(model.textures.size(), s.doc.textures.size()) << s.name;
        EXPECT_EQ(model.images.size(), s.doc.images.size()) << s.name;
        EXPECT_EQ(model.samplers.size(), s.doc.samplers.size()) << s.name;
        EXPECT_EQ(model.lights.size(), s.doc.lights.size()) << s.name;
        if (!s.doc.buffer.empty()) {
            ASSERT_EQ(model.buffers.size(), 1u) << s.name;
            EXPECT_EQ(model.buffers[0].data.size(), s.doc.buffer.size()) << s.name;
        }
    }
}
#else
TEST(SceneFiles, TinygltfLoadsTheSameCounts) { GTEST_SKIP() << "tinygltf is not installed"; }
#endif

}  // namespace
