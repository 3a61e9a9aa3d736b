// labels: gltf
#include "formats/gltf/world_conversion.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "fixtures/tools.hpp"
#include "fixtures/world_builder.hpp"
#include "formats/import/model3d.hpp"

namespace {

using namespace olvex::gltf;
using olvex::import::kvx::positioning::FlatPlacement;
using olvex::import::kvx::positioning::flat_square_model;

olvex::import::model3d::Model3d quad_model(std::size_t faces) {
    auto parsed = olvex::import::model3d::parse_model3d(kelva_fixtures::quad_strip_model(faces, 3, 1, 9));
    EXPECT_TRUE(parsed);
    return *parsed;
}

PlacedModel placed(std::string name, std::optional<std::string> key, olvex::import::model3d::Model3d model) {
    PlacedModel p;
    p.name = std::move(name);
    p.mesh_key = std::move(key);
    p.model = std::move(model);
    p.transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return p;
}

TEST(WorldConversion, NodesMeshesAndExtras) {
    std::vector<PlacedModel> list;
    list.push_back(placed("A", "TREE", quad_model(2)));
    list.push_back(placed("B", "TREE", quad_model(5)));  // shares A's mesh, its own model unused
    list.push_back(placed("C", "NONE", {}));
    list.push_back(placed("D", "NONE", {}));
    list.push_back(placed("E", std::nullopt, quad_model(1)));
    list.back().transform[12] = 3.0f;
    list.back().rob_attributes = 17;
    list.push_back(placed("F", std::nullopt, flat_square_model(302, 5)));
    list.back().flat = FlatPlacement{olvex::import::kvx::FlatAttribute{302, 5, 2, 255}, 302, 5};
    list.push_back(placed("G", std::nullopt, quad_model(1)));
    list.back().transform[1] = std::numeric_limits<float>::quiet_NaN();

    auto doc = convert_world_terrain(nullptr, 302, list, {});
    ASSERT_TRUE(doc);
    const auto& n = doc->nodes;
    ASSERT_EQ(n.size(), 8u);
    EXPECT_EQ(n[0].mesh, std::optional<std::uint32_t>(0));
    EXPECT_EQ(n[1].mesh, n[0].mesh);
    EXPECT_EQ(n[2].mesh, std::nullopt);
    EXPECT_EQ(n[3].mesh, std::nullopt);
    EXPECT_EQ(doc->meshes.size(), 4u);
    EXPECT_EQ(n[0].matrix, std::nullopt);
    ASSERT_TRUE(n[4].matrix);
    EXPECT_EQ((*n[4].matrix)[12], 3.0f);
    EXPECT_TRUE(n[6].matrix);  // a NaN element differs from the identity
    EXPECT_EQ(n[0].extras, R"({"olvex_render":{"version":1,"rob_attributes":null}})");
    EXPECT_EQ(n[4].extras, R"({"olvex_render":{"version":1,"rob_attributes":17}})");
    EXPECT_EQ(n[5].extras,
              R"({"olvex_render":{"version":1,"rob_attributes":null},"olvex_flat":{"version":1,"texture_id":302,)"
              R"("image_id":5,"dimensions":null,"texture_scale":null,"flags":3,"alpha":256}})");
    EXPECT_EQ(n[7].name, "Root");
    EXPECT_EQ(n[7].children.size(), 7u);
}

TEST(WorldConversion, TerrainAndLightScenes) {
    const auto world = kelva_fixtures::synthetic_world({.models = 0, .placements = 0, .ropes = 0, .flats = 0});
    auto wld = olvex::import::wld::parse_wld(world.terrain);
    ASSERT_TRUE(wld);
    auto terrain_only = convert_world_terrain(&*wld, 302, {}, {});
    ASSERT_TRUE(terrain_only);
    ASSERT_EQ(terrain_only->nodes.size(), 2u);
    EXPECT_EQ(terrain_only->nodes[0].name, "Terrain");
    EXPECT_EQ(terrain_only->nodes[1].children, (std::vector<std::uint32_t>{0}));

    auto nothing = convert_world_terrain(nullptr, 302, {}, {});
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().display(), "Conversion error: No terrain or positioned models found to convert");
    auto no_lights = convert_world_lights({}, {}, {});
    ASSERT_FALSE(no_lights);
    EXPECT_EQ(no_lights.error().display(), "Conversion error: No positioned models or lights to convert");

    olvex::import::kvx::KvxLog log;
    auto lights = convert_world_lights({}, {{"Lamp", {1, 0.5f, 0}, {1, 2, 3}, 40}, {"Glow", {0, 0, 1}, {0, 0, 0}, 5}},
                                       {}, &log);
    ASSERT_TRUE(lights);
    EXPECT_EQ(log.at(0).message, "Converting 0 positioned models to GLTF");
    ASSERT_EQ(lights->nodes.size(), 3u);
    EXPECT_EQ(lights->nodes[1].light, std::optional<std::uint32_t>(1));
    const std::string json = builder::document_json(*lights);
    EXPECT_NE(json.find(R"("extensionsUsed":["KHR_lights_punctual"])"), std::string::npos);
    EXPECT_NE(json.find(R"({"name":"Lamp","type":"point","color":[1.0,0.5,0.0],"intensity":1.0,"range":40.0})"),
              std::string::npos);
    EXPECT_NE(json.find(R"({"name":"Lamp","translation":[1.0,2.0,3.0],"extensions":{"KHR_lights_punctual":{"light":0}}})"),
              std::string::npos);
    EXPECT_EQ(json.find("buffers"), std::string::npos);  // nothing to store: no buffer, no BIN chunk
}

TEST(WorldConversion, FindsWorldIni) {
    kelva_fixtures::TempDir dir;
    EXPECT_EQ(find_world_ini(dir.path()), std::nullopt);
    std::filesystem::create_directory(dir / "WORLD.INI");
    EXPECT_EQ(find_world_ini(dir.path()), std::nullopt);
    kelva_fixtures::write_file(dir / "world.ini", "x");
    EXPECT_EQ(find_world_ini(dir.path()), dir / "world.ini");
}

}  // namespace
