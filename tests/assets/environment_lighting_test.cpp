// labels: worlddocs
#include <gtest/gtest.h>

#include "assets/environment/lighting.hpp"

namespace e = kelva_assets::environment;
namespace kvx = olvex::import::kvx;

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> name(std::string_view s) {
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < s.size() && i < N; ++i) out[i] = std::uint8_t(s[i]);
    return out;
}

kvx::KvxSection statics(std::vector<std::string> names) {
    kvx::KvxSection s;
    s.kind = kvx::SectionKind::Mpso;
    std::vector<kvx::MpsoRecord> records;
    for (std::size_t i = 0; i < names.size(); ++i) {
        kvx::MpsoRecord r;
        r.model_name = name<12>(names[i]);
        r.pos_x = std::int32_t(i);
        r.pos_z = 0xFFFFFF;  // three bytes at most
        r.rotation_matrix[0] = 7;
        records.push_back(r);
    }
    s.records = std::move(records);
    return s;
}

kvx::KvxSection light_objects(std::int16_t world, std::string_view script) {
    kvx::KvxSection s;
    s.kind = kvx::SectionKind::Mpob;
    kvx::MpobRecord lamp;
    lamp.id = 42;
    lamp.object_type = 6;
    lamp.world_id = world;
    lamp.script_name = name<9>(script);
    lamp.pos_x = -5;
    lamp.pos_z = 300;
    lamp.radius = -2;
    lamp.red = 255;
    lamp.green = 1;
    lamp.blue = 2;
    kvx::MpobRecord plain = lamp;
    plain.object_type = 2;
    s.records = std::vector<kvx::MpobRecord>{lamp, plain};
    return s;
}

olvex::import::menu_ini::SystemSection switches(bool objects, bool lights, bool statics_on) {
    olvex::import::menu_ini::SystemSection s;
    s.objects_load = objects;
    s.lights_load = lights;
    s.statics_load = statics_on;
    return s;
}

const std::vector<e::LightScript> kScripts = {{"LAMP", false}, {"FLICKER", true}};

}  // namespace

TEST(EnvironmentLighting, ObjectLightsAndStaticNodes) {
    kvx::KvxMap map;
    map.sections = {light_objects(3, "LAMP"), light_objects(4, "NOSUCH"), statics({"ROCK", "", "TREE"})};
    const auto got = e::map_lighting(map, 3, switches(true, false, true), kScripts);
    ASSERT_TRUE(got) << got.error().message();
    // The light of world 4 is left out, so its missing script does not matter.
    ASSERT_EQ(got->object_lights.size(), 1u);
    EXPECT_EQ(got->object_lights[0], (e::LocalLight{{-5, 0, 300}, -2, {255, 1, 2}}));
    std::vector<std::string> nodes;
    for (const auto& [node, instance] : got->prelighting.instances) nodes.push_back(node);
    // The empty name still takes index 1.
    EXPECT_EQ(nodes, (std::vector<std::string>{"S000_ROCK", "S002_TREE"}));
    EXPECT_EQ(got->prelighting.instances.at("S002_TREE").position, (std::array<std::int32_t, 3>{2, 0, 16777215}));
    EXPECT_EQ(e::static_node_name(1234, "X"), "S1234_X");
    EXPECT_EQ(e::static_node_name(7, "STATUE"), "S007_STATUE");
}

TEST(EnvironmentLighting, SwitchesAndFailures) {
    kvx::KvxMap map;
    map.sections = {statics({"ROCK"}), statics({"ROCK"})};
    // Lights on, statics off: nothing to read at all.
    EXPECT_FALSE(e::map_lighting_needed(switches(false, true, false)));
    EXPECT_EQ(*e::map_lighting(map, 3, switches(false, true, false), kScripts), e::MapLighting{});
    // Objects on but no light objects, lights off: no light, so no instances.
    EXPECT_TRUE(e::map_lighting(map, 3, switches(true, false, true), kScripts)->prelighting.instances.empty());

    kvx::KvxMap lit = map;
    lit.sections.push_back(light_objects(3, "LAMP"));
    EXPECT_EQ(e::map_lighting(lit, 3, switches(true, false, true), kScripts).error().message(),
              "world 3: duplicate static lighting node S000_ROCK");
    kvx::KvxMap missing;
    missing.sections = {light_objects(3, "NOSUCH")};
    EXPECT_EQ(e::map_lighting(missing, 3, switches(true, false, false), kScripts).error().message(),
              "world 3: light 42 missing script NOSUCH");
    kvx::KvxMap active;
    active.sections = {light_objects(3, "FLICKER")};
    EXPECT_EQ(e::map_lighting(active, 3, switches(true, false, false), kScripts).error().message(),
              "world 3: light 42 script FLICKER has an unsupported active lighting program");
}

TEST(EnvironmentLighting, MapFileName) {
    EXPECT_EQ(*e::map_file_name("maps\\TOWN.KVX"), "TOWN.KVX");
    EXPECT_EQ(*e::map_file_name("a/b\\TOWN.KVX/"), "TOWN.KVX");
    EXPECT_EQ(*e::map_file_name("TOWN.KVX"), "TOWN.KVX");
    for (const char* empty : {"", "/", "\\\\"}) EXPECT_EQ(e::map_file_name(empty).error().message(), "empty map filename");
}
