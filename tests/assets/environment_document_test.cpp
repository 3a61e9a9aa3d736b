// labels: worlddocs
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assets/environment/records.hpp"

namespace e = kelva_assets::environment;

namespace {

// A valid document with every optional part present.
e::Environment full() {
    e::Environment env;
    env.effects = e::Effects{std::int16_t{-3}, 8, false, {}};
    env.effects->images[9344] = e::EffectImage{"TEX000", {2, 1}, 256, 50, 1, 255, {std::vector<std::uint8_t>(8, 7)}};
    env.sky = e::SkyImage{2, 1, std::vector<std::uint8_t>(8, 255), -3500.0f, 2000.0f, 0, std::nullopt};
    env.sky->sun = e::SunImage{{2, 2}, {1, 2, 3, 4}, {-16000.0f, -0.0f, -0.0f}, {1.0f, 1.0f}, {255, 255, 200}};
    env.clipping = {10.0f, 1000.0f};
    env.terrain_heights = e::TerrainHeights{2, 0, {0.0f, -40.0f, -80.0f, 0.0f}};
    env.water = e::Water{{2.0f, 3.0f, 4.0f}, 2, {false, false, false, true}};
    env.terrain_lighting = e::TerrainLighting{2, {1, 1, 1}, {2, 2, 2}, {0, 0, 1}};
    env.model_lighting = e::ModelLighting{{1, 1, 1}, {2, 2, 2}, {0, 0, -1}};
    env.world_palette.assign(256, e::Rgb{});
    env.prelighting.instances["S000_ROCK"] = e::StaticLightingInstance{{1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    env.prelighting.lights.push_back(e::LocalLight{{4, 5, 6}, 512, {255, -1, 0}});
    env.object_lights.push_back(e::LocalLight{{7, 8, 9}, 100, {1, 2, 3}});
    env.water_textures = {3, 388};
    return env;
}

std::string check(const e::Environment& env) {
    auto s = e::validate_environment(env);
    return s ? std::string() : s.error().message();
}

}  // namespace

TEST(EnvironmentDocument, FullAndBareDocumentsPass) {
    EXPECT_EQ(check(full()), "");
    // A world without terrain: no heights, lighting, water or sky.
    e::Environment bare;
    bare.clipping = {1.0f, 2.0f};
    EXPECT_EQ(check(bare), "");
}

TEST(EnvironmentDocument, RulesInOrder) {
    using Edit = void (*)(e::Environment&);
    struct Case {
        const char* what;
        Edit edit;
        const char* message;
    };
    const Case cases[] = {
        {"frame bytes", [](e::Environment& v) { v.effects->images[9344].frames[0].pop_back(); },
         "environment effect texture 9344: frame dimensions differ from pixel bytes"},
        {"no frames", [](e::Environment& v) { v.effects->images[9344].frames.clear(); },
         "environment effect texture 9344: invalid image metadata"},
        {"alpha 257", [](e::Environment& v) { v.effects->images[9344].alpha = 257; },
         "environment effect texture 9344: invalid image metadata"},
        {"height not finite", [](e::Environment& v) { v.terrain_heights->heights[1] = NAN; },
         "invalid terrain engine-height grid"},
        {"side 257", [](e::Environment& v) { v.terrain_heights->side = 257; }, "invalid terrain engine-height grid"},
        // Water without heights fails on the grid agreement before any water rule.
        {"water without heights",
         [](e::Environment& v) {
             v.terrain_heights.reset();
             v.terrain_lighting.reset();
             v.water->side = 900;
         },
         "terrain engine heights missing or grid differs; re-export environment"},
        {"lighting side differs", [](e::Environment& v) { v.terrain_lighting->side = 3; },
         "terrain engine heights missing or grid differs; re-export environment"},
        {"direction 0.99999", [](e::Environment& v) { v.model_lighting.direction = {0, 0, 0.99999f}; },
         "invalid model lighting strengths or direction"},
        {"ambient infinite",
         [](e::Environment& v) { v.model_lighting.ambient[2] = std::numeric_limits<float>::infinity(); },
         "invalid model lighting strengths or direction"},
        {"near 0", [](e::Environment& v) { v.clipping = {0.0f, 100.0f}; }, "invalid scene clipping distances"},
        {"far = near", [](e::Environment& v) { v.clipping = {100.0f, 100.0f}; }, "invalid scene clipping distances"},
        {"sky 8193", [](e::Environment& v) { v.sky->width = 8193; }, "invalid sky dimensions"},
        {"sky bytes", [](e::Environment& v) { v.sky->rgba.pop_back(); }, "invalid sky pixels"},
        {"sky scale 0", [](e::Environment& v) { v.sky->scale = 0.0f; }, "invalid sky plane parameters"},
        {"sun 257 wide", [](e::Environment& v) { v.sky->sun->size[0] = 257; }, "invalid sun pixels"},
        {"sun alpha bytes", [](e::Environment& v) { v.sky->sun->alpha.push_back(0); }, "invalid sun pixels"},
        {"sun half size 0", [](e::Environment& v) { v.sky->sun->half_size = {0.0f, 5.0f}; }, "invalid sun geometry"},
        {"terrain lighting direction", [](e::Environment& v) { v.terrain_lighting->direction = {1, 1, 0}; },
         "invalid terrain lighting grid, strengths or direction"},
        {"water flags", [](e::Environment& v) { v.water->animated_vertices.pop_back(); }, "invalid water grid"},
        {"speed 3.5", [](e::Environment& v) { v.water->parameters = {2.0f, 3.5f, 4.0f}; }, "invalid wave parameters"},
        {"frequency 2147483904", [](e::Environment& v) { v.water->parameters = {2.0f, 3.0f, 2147483904.0f}; },
         "invalid wave parameters"},
    };
    for (const Case& c : cases) {
        e::Environment env = full();
        c.edit(env);
        EXPECT_EQ(check(env), c.message) << c.what;
    }
}

TEST(EnvironmentDocument, BoundariesThatPass) {
    using Edit = void (*)(e::Environment&);
    const std::pair<const char*, Edit> cases[] = {
        {"direction zero", [](e::Environment& v) { v.model_lighting.direction = {0, 0, 0}; }},
        {"direction 0.999996", [](e::Environment& v) { v.model_lighting.direction = {0, 0, 0.999996f}; }},
        {"sky 8192",
         [](e::Environment& v) {
             v.sky->width = 8192;
             v.sky->height = 1;
             v.sky->rgba.assign(8192 * 4, 255);
         }},
        {"sky scale -2000", [](e::Environment& v) { v.sky->scale = -2000.0f; }},
        {"amplitude 2.5", [](e::Environment& v) { v.water->parameters = {2.5f, 3.0f, 4.0f}; }},
        {"frequency 2^31", [](e::Environment& v) { v.water->parameters = {2.0f, 3.0f, 2147483648.0f}; }},
        {"no images", [](e::Environment& v) { v.effects->images.clear(); }},
    };
    for (const auto& [what, edit] : cases) {
        e::Environment env = full();
        edit(env);
        EXPECT_EQ(check(env), "") << what;
    }
}

TEST(EnvironmentDocument, JsonFormAndReadBack) {
    e::Environment env = full();
    const std::string json = e::environment_json(env);
    EXPECT_EQ(json.rfind("{\"effects\":{\"ambient_brightness\":-3,\"capacity\":8,\"disabled\":false,\"images\":{\"9344\":"
                         "{\"name\":\"TEX000\",\"size\":[2,1],\"texture_scale\":256,\"delay_ms\":50,\"flags\":1,\"alpha\":255,"
                         "\"frames\":[[7,7,7,7,7,7,7,7]]}}},\"texture_scale\":[4,2],\"sky\":{\"width\":2,",
                         0),
              0u)
        << json.substr(0, 300);
    EXPECT_NE(json.find("\"center\":[-16000.0,-0.0,-0.0]"), std::string::npos);
    EXPECT_NE(json.find("\"fog_table\":[[0,0,0,0],"), std::string::npos);
    EXPECT_NE(json.find("\"animated_vertices\":[false,false,false,true]"), std::string::npos);
    EXPECT_NE(json.find("\"prelighting\":{\"instances\":{\"S000_ROCK\":{\"position\":[1,2,3],\"matrix\":[1,0,0,0,1,0,0,0,1]}}"),
              std::string::npos);
    const std::string tail = "\"object_lights\":[{\"position\":[7,8,9],\"radius\":100,\"rgb\":[1,2,3]}],"
                             "\"water_textures\":[3,388]}";
    EXPECT_EQ(json.substr(json.size() - tail.size()), tail);
    auto back = e::read_environment(json);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, env);

    // An absent brightness is left out, not written as null, and reads back absent.
    env.effects->ambient_brightness.reset();
    const std::string bare = e::environment_json(env);
    EXPECT_EQ(bare.rfind("{\"effects\":{\"capacity\":8,", 0), 0u);
    EXPECT_EQ(*e::read_environment(bare), env);
}

TEST(EnvironmentDocument, ReaderRefusesWrongShapes) {
    const std::string json = e::environment_json(full());
    // fog_table entries are four bytes each.
    std::string short_fog = json;
    short_fog.replace(short_fog.find("\"fog_table\":[[0,0,0,0]"), 22, "\"fog_table\":[[0,0,0]");
    EXPECT_FALSE(e::read_environment(short_fog));
    std::string big_scale = json;
    big_scale.replace(big_scale.find("\"texture_scale\":[4,2]"), 21, "\"texture_scale\":[4,2147483648]");
    EXPECT_FALSE(e::read_environment(big_scale));
}
