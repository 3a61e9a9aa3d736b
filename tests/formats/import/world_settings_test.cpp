// labels: gltf
// World settings helpers as the scene export uses them: the world list join,
// map stems and the landscape height shift.
#include <gtest/gtest.h>

#include "formats/import/world_ini.hpp"

namespace {

using namespace olvex::import::world_ini;

TEST(WorldSettings, JoinKeepsWorldsWithMapAndPalette) {
    const WorldIni ini = parse_world_ini("world_map[1]=a.kvx\nworld_map[2]=b.kvx\nworld_palette[2]=b.col\n"
                                         "world_world[1]=a.wld\nworld_palette[9]=x.col\n");
    ASSERT_EQ(ini.entries.size(), 1u);
    EXPECT_EQ(ini.entries[0].id, 2u);
    EXPECT_EQ(ini.entries[0].world, std::nullopt);
}

TEST(WorldSettings, MapStems) {
    const WorldIni ini = parse_world_ini(
        "world_map[1]=MAPS/Island.ABC\nworld_map[2]=maps\\island.abc\nworld_map[3]=  island  \n"
        "world_map[4]=island2.abc\nworld_map[5]=island.old.abc\n"
        "world_palette[1]=p\nworld_palette[2]=p\nworld_palette[3]=p\nworld_palette[4]=p\nworld_palette[5]=p\n");
    std::vector<std::uint32_t> ids;
    for (const auto* e : worlds_for_map_stem(ini, "ISLAND")) ids.push_back(e->id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(WorldSettings, ScapeShift) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> value;
        const char* message;
    };
    const Case cases[] = {
        {"[WORLD]\nWorld_ScapeShift[2] = 5 ; comment\n", 5, ""},
        {"[world]\nworld_scapeshift[2]=70000\n", 4464, ""},
        {"[world]\nworld_scapeshift[2]=\n", 0, ""},
        {"[other]\nworld_scapeshift[2]=9\n", 0, ""},
        {"[world]\n\nworld_scapeshift[2]=abc\n", std::nullopt,
         "WORLD.INI [world] world_scapeshift[2], line 3: invalid digit found in string"},
    };
    for (const Case& c : cases) {
        auto r = world_scapeshift(c.text, 2);
        if (c.value) {
            ASSERT_TRUE(r) << c.text;
            EXPECT_EQ(*r, *c.value) << c.text;
        } else {
            ASSERT_FALSE(r) << c.text;
            EXPECT_EQ(r.error().message(), c.message);
        }
    }
}

}  // namespace
