// labels: worlddocs tool
// The environment document read back by jq: member order, grid sizes, key order.
#include <gtest/gtest.h>

#include "assets/environment/records.hpp"
#include "fixtures/environment_world.hpp"
#include "fixtures/tools.hpp"

namespace fx = kelva_fixtures;

TEST(EnvironmentJq, DocumentShape) {
    KELVA_REQUIRE_TOOL("jq");
    fx::EnvironmentWorld world;
    // Several water textures, listed out of order and with 1000 above 999 as text would not sort.
    world.files["SURFACE.INI"] = "[surfaces]\n7, 104, water\n0, 9, scapewater\n1, 2, deepwater\n";
    const auto env = world.build();
    ASSERT_TRUE(env) << env.error().message();
    const std::string doc = kelva_assets::environment::environment_json(*env);
    auto jq = [&](const std::string& filter) { return fx::run_command({"jq", "-e", "-c", filter}, doc); };

    const auto whole = jq("type");
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, "\"object\"\n");
    EXPECT_EQ(jq("keys_unsorted").out,
              "[\"effects\",\"texture_scale\",\"sky\",\"background\",\"clipping\",\"fog_table\",\"terrain_heights\","
              "\"water\",\"terrain_lighting\",\"model_lighting\",\"world_palette\",\"prelighting\",\"object_lights\","
              "\"water_textures\"]\n");
    EXPECT_EQ(jq(".sky | keys_unsorted").out, "[\"width\",\"height\",\"rgba\",\"level\",\"scale\",\"speed\",\"sun\"]\n");
    EXPECT_EQ(jq(".effects | keys_unsorted").out, "[\"ambient_brightness\",\"capacity\",\"disabled\",\"images\"]\n");
    EXPECT_EQ(jq("[.terrain_heights.heights, .water.animated_vertices] | map(length)").out, "[65536,65536]\n");
    EXPECT_EQ(jq("[.fog_table | length, (map(length) | unique)]").out, "[16,[4]]\n");
    EXPECT_EQ(jq(".world_palette | length").out, "256\n");
    const auto keys = jq(".water_textures");
    EXPECT_EQ(keys.out, "[9,130,1000]\n");
    EXPECT_EQ(jq(".water_textures == (.water_textures | sort)").out, "true\n");
    // Effect image ids are object keys in ascending numeric order.
    EXPECT_EQ(jq(".effects.images | keys_unsorted").out, "[\"9088\",\"9344\",\"9472\",\"9600\",\"45185\"]\n");
}
