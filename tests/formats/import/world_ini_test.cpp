// labels: ini
#include "formats/import/world_ini.hpp"

#include <gtest/gtest.h>

#include "fixtures/world_ini_writer.hpp"

using namespace olvex::import::world_ini;

TEST(WorldIni, WorldList) {
    struct Case {
        std::string text;
        std::vector<WorldIniEntry> entries;
    };
    const Case cases[] = {
        {"[any]\nWorld_Map[2] = MAPS\\HARBOUR.KVX\n[other]\nworld_palette[2]=HARBOUR.COL\n",
         {{"MAPS\\HARBOUR.KVX", "HARBOUR.COL", std::nullopt, 2}}},
        {"; world_map[3]=X\n# world_map[3]=X\nworld_map[3]=X ; old\nworld_palette[3]=P\n",
         {{"X ; old", "P", std::nullopt, 3}}},
        {"world_map[4]=A\nworld_palette[4]=P\nworld_map[4]=B\n", {{"B", "P", std::nullopt, 4}}},
        {"world_map[5]=A\nworld_palette[6]=P\nworld_world[6]=W\n", {}},
        {"world_map[10]=a\nworld_palette[10]=p\nworld_map[4294967295]=c\nworld_palette[4294967295]=p\n"
         "world_map[2]=b\nworld_palette[2]=p\nworld_world[2]=w\n",
         {{"b", "p", "w", 2}, {"a", "p", std::nullopt, 10}, {"c", "p", std::nullopt, 4294967295u}}},
        {"WORLD_MAP[+007]=m\nworld_palette[7]=p\nworld_map[]=x\nworld_map[-1]=x\nworld_map[ 1 ]=x\nworld_map[1x]=x\n"
         "world_palette[1]=p\n",
         {{"m", "p", std::nullopt, 7}}},
        {"world_map[8]=\nworld_palette[8]= \n", {{"", "", std::nullopt, 8}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_world_ini(c.text).entries, c.entries) << c.text;
}

TEST(WorldIni, WorldsByMapStem) {
    const WorldIni ini = parse_world_ini(
        "world_map[1]=maps/harbour.kvx\nworld_palette[1]=p\nworld_map[2]=HARBOUR\nworld_palette[2]=p\n"
        "world_map[3]=x\\harbour.KVX\nworld_palette[3]=p\nworld_map[4]=harbour.kvx.bak\nworld_palette[4]=p\n");
    std::vector<std::uint32_t> ids;
    for (const auto* e : worlds_for_map_stem(ini, "Harbour")) ids.push_back(e->id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(worlds_for_map_stem(ini, "harbour.kvx").size(), 1u);
    EXPECT_TRUE(worlds_for_map_stem(ini, "island").empty());
}

TEST(WorldIni, Lighting) {
    struct Case {
        std::string text;
        std::array<float, 3> direction;
        std::array<float, 3> ambient;
        std::array<float, 3> sun;
    };
    const Case cases[] = {
        {"", {0, 1, 0}, {128, 128, 128}, {128, 128, 100}},
        {"world_sunangle[3]=512\n", {1, 0, 0}, {128, 128, 128}, {128, 128, 100}},
        {"world_sunangle[3]=256\nworld_sunskew[3]=256\n",
         {0.57735026f, 0.57735026f, 0.57735026f},
         {128, 128, 128},
         {128, 128, 100}},
        // The bottom-most line of any section wins; other ids do not count.
        {"world_sunangle[3]=100\n[x]\nworld_sunangle[3]=512\nworld_sunangle[03]=7\nworld_sunangle[30]=7\n",
         {1, 0, 0}, {128, 128, 128}, {128, 128, 100}},
        {"world_ambientrgb[3]=10, 20 ,30\nWORLD_SUNRGB[3] = 300,-5,0,9\n", {0, 1, 0}, {10, 20, 30}, {300, -5, 0}},
        {"world_sunangle[3]=+2047\n", {0, 0, 0}, {128, 128, 128}, {128, 128, 100}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto r = world_lighting(c.text, 3);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().display();
        if (i != 5) {
            EXPECT_EQ(r->sun_direction, c.direction) << c.text;
        }
        EXPECT_EQ(r->ambient, c.ambient) << c.text;
        EXPECT_EQ(r->sun, c.sun) << c.text;
    }
    // 2047 units is just short of a full turn: a unit vector pointing slightly west of north.
    const auto near = world_lighting("world_sunangle[3]=+2047\n", 3);
    EXPECT_LT(near->sun_direction[0], 0.0f);
    EXPECT_GT(near->sun_direction[1], 0.99f);
}

TEST(WorldIni, LightingFailures) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"world_sunangle[3]=2048\n", "WORLD.INI world 3: invalid world_sunangle"},
        {"world_sunangle[3]=-1\n", "WORLD.INI world 3: invalid world_sunangle"},
        {"world_sunangle[3]=12 ; note\n", "WORLD.INI world 3: invalid world_sunangle"},
        {"world_sunangle[3]=\n", "WORLD.INI world 3: invalid world_sunangle"},
        {"world_sunskew[3]=70000\n", "WORLD.INI world 3: invalid world_sunskew"},
        {"world_ambientrgb[3]=10,20\n", "WORLD.INI world 3: invalid world_ambientrgb"},
        {"world_ambientrgb[3]=10,20,30,40\n", "WORLD.INI world 3: invalid world_ambientrgb"},
        {"world_ambientrgb[3]=10,,30\n", "WORLD.INI world 3: invalid world_ambientrgb"},
        {"world_sunrgb[3]=1,2,3\n", "WORLD.INI world 3: invalid world_sunrgb"},
        {"world_sunrgb[3]=1,2,3,x\n", "WORLD.INI world 3: invalid world_sunrgb"},
        // The angles are read before the colours.
        {"world_sunrgb[3]=1\nworld_sunskew[3]=x\n", "WORLD.INI world 3: invalid world_sunskew"},
    };
    for (const auto& c : cases) {
        const auto r = world_lighting(c.text, 3);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().display(), std::string("Parse error: ") + c.message) << c.text;
    }
}

TEST(WorldIni, AmbientEffectAndScapeShift) {
    struct Case {
        std::string text;
        std::uint16_t fx;
        std::uint16_t shift;
    };
    const Case cases[] = {
        {"[World]\nWORLD_AMBIENTFX[3] = 0\n", 128, 0},
        {"[World]\nWORLD_AMBIENTFX[3] = 65537\nworld_scapeshift[3]=65537\n", 1, 1},
        {"[World]\nWORLD_AMBIENTFX[3] = -1\nworld_scapeshift[3]=-1\n", 65535, 65535},
        {"[World]\nWORLD_AMBIENTFX[3] =\nworld_scapeshift[3]=\n", 128, 0},
        {"[world] ; main\nworld_ambientfx[3]=5 ; comment\n", 5, 0},
        {"world_ambientfx[3]=5\n[other]\nworld_ambientfx[3]=5\n[ world ]\nworld_ambientfx[3]=5\n", 128, 0},
        {"[world]\nworld_ambientfx[3]=7\nworld_ambientfx[3]=x\n", 7, 0},
        {"", 128, 0},
    };
    for (const auto& c : cases) {
        const auto fx = world_ambient_fx(c.text, 3);
        ASSERT_TRUE(fx.ok()) << c.text << ": " << fx.error().display();
        EXPECT_EQ(*fx, c.fx) << c.text;
        const auto shift = world_scapeshift(c.text, 3);
        ASSERT_TRUE(shift.ok()) << c.text;
        EXPECT_EQ(*shift, c.shift) << c.text;
    }
    const std::pair<const char*, const char*> failures[] = {
        {"[world]\n\n\n\n\n\n\n\nWorld_AmbientFx[3]=x1\n",
         "WORLD.INI [world] world_ambientfx[3], line 9: invalid digit found in string"},
        {"[world]\nworld_ambientfx[3]=-\n", "WORLD.INI [world] world_ambientfx[3], line 2: invalid digit found in string"},
        {"[world]\nworld_ambientfx[3]=2147483648\n",
         "WORLD.INI [world] world_ambientfx[3], line 2: number too large to fit in target type"},
        {"[world]\nworld_ambientfx[3]=-2147483649\n",
         "WORLD.INI [world] world_ambientfx[3], line 2: number too small to fit in target type"},
    };
    for (const auto& [text, message] : failures) {
        const auto r = world_ambient_fx(text, 3);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error().message(), message);
    }
    const auto shift = world_scapeshift("[world]\nworld_scapeshift[3]=1.5\n", 3);
    ASSERT_FALSE(shift.ok());
    EXPECT_EQ(shift.error().message(), "WORLD.INI [world] world_scapeshift[3], line 2: invalid digit found in string");
}

TEST(WorldIni, Start) {
    const auto sample = world_start(kelva_fixtures::world_ini_sample());
    ASSERT_TRUE(sample.ok()) << sample.error().message();
    EXPECT_EQ(*sample, (WorldStart{"FLASH1.GXA", 1, 2}));

    const auto r = world_start(
        "[world]\nstart_world=+4\nSTART_MARKER=2\nworld_flash_filename[4]=FLASH4.GXA\nworld_flash_filename[4]=OTHER\n"
        "start_world=9\n");
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(*r, (WorldStart{"FLASH4.GXA", 4, 2}));
    const auto no_flash = world_start("[world]\nstart_world=4\nstart_marker=0\nworld_flash_filename[5]=X\n");
    ASSERT_TRUE(no_flash.ok());
    EXPECT_FALSE(no_flash->flash_filename);

    const std::pair<const char*, const char*> failures[] = {
        {"[world]\nstart_world=1\n", "WORLD.INI [world] start_marker: missing value"},
        {"[world]\nstart_world=\nstart_marker=1\n",
         "WORLD.INI [world] start_world: invalid index: cannot parse integer from empty string"},
        {"[world]\nstart_world=-1\nstart_marker=1\n",
         "WORLD.INI [world] start_world: invalid index: invalid digit found in string"},
        {"[world]\nstart_world=1\nstart_marker=4294967296\n",
         "WORLD.INI [world] start_marker: invalid index: number too large to fit in target type"},
        {"start_world=1\nstart_marker=1\n", "WORLD.INI [world] start_world: missing value"},
    };
    for (const auto& [text, message] : failures) {
        const auto f = world_start(text);
        ASSERT_FALSE(f.ok()) << text;
        EXPECT_EQ(f.error().message(), message);
    }
}

TEST(WorldIni, IndexedKeys) {
    EXPECT_EQ(parse_indexed_key("world_map[+007]", "world_map"), 7u);
    EXPECT_EQ(parse_indexed_key("world_map[4294967295]", "world_map"), 4294967295u);
    for (const char* key : {"world_map[]", "world_map[-1]", "world_map[ 1 ]", "world_map[1x]", "world_map[1",
                            "world_map1]", "World_map[1]", "world_map[4294967296]", "world_maps[1]"})
        EXPECT_FALSE(parse_indexed_key(key, "world_map")) << key;
}
