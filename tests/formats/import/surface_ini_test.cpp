// labels: ini
#include "formats/import/surface_ini.hpp"

#include <gtest/gtest.h>

#include "fixtures/settings_ini_writer.hpp"

using namespace olvex::import::surface_ini;

namespace {

std::string assignments_error(const std::string& text) {
    const auto r = parse_surface_assignments(text);
    return r.ok() ? "<ok>" : r.error().message();
}

std::string ini_error(const std::string& text) {
    const auto r = parse_surface_ini(text);
    return r.ok() ? "<ok>" : r.error().message();
}

}  // namespace

TEST(SurfaceIni, Assignments) {
    struct Case {
        std::string text;
        std::vector<SurfaceAssignment> assignments;
    };
    const Case cases[] = {
        {"[Surfaces]\n1, 2, water\n511,127,Rock\n",
         {{130, SurfaceType::Water}, {65535, SurfaceType::Rock}}},
        {"[surfaces]\n-0, 0, sand\n12abc, 7x, lava\nx, y, lava\n1, 2, UNKNOWN\n",
         {{0, SurfaceType::Sand}, {12 * 128 + 7, SurfaceType::Lava}, {0, SurfaceType::Lava},
          {130, SurfaceType::Unknown}}},
        {"[other]\n1,1,x\n[surfaces]", {}},
        {"[surfaces]\n1,1,wood\n[water]\n2,2,tile\n[surfaces]\n3,3,tile\n", {{129, SurfaceType::Wood}}},
        {"[surfaces]\n1,1,wood ; comment, more\n\n1,1,wood\n", {{129, SurfaceType::Wood}, {129, SurfaceType::Wood}}},
    };
    for (const auto& c : cases) {
        const auto r = parse_surface_assignments(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().message();
        EXPECT_EQ(*r, c.assignments) << c.text;
    }
}

TEST(SurfaceIni, AssignmentFailures) {
    const std::string head = "[surfaces]\n\n\n\n";  // records start on line 5
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"", "SURFACE.INI: missing [surfaces]"},
        {"[ surfaces ]\n", "SURFACE.INI: missing [surfaces]"},
        {head + "3, 4\n", "SURFACE.INI [surfaces] line 5, record \"3, 4\": expected set, index, type"},
        {head + "3, , water\n", "SURFACE.INI [surfaces] line 5, record \"3, , water\": expected set, index, type"},
        {head + "1,2,3,water\n", "SURFACE.INI [surfaces] line 5, record \"1,2,3,water\": expected set, index, type"},
        {head + "512, 0, sand\n", "SURFACE.INI [surfaces] line 5, record \"512, 0, sand\": texture set outside 0..511"},
        {head + "-1, 0, sand\n", "SURFACE.INI [surfaces] line 5, record \"-1, 0, sand\": texture set outside 0..511"},
        {head + "99999999999, 0, lava\n",
         "SURFACE.INI [surfaces] line 5, record \"99999999999, 0, lava\": texture set outside 0..511"},
        {head + "0, 128, lava\n",
         "SURFACE.INI [surfaces] line 5, record \"0, 128, lava\": texture index outside 0..127"},
        {head + "1, 2, mud\n", "SURFACE.INI [surfaces] line 5, record \"1, 2, mud\": unknown surface type"},
        {head + "1, 2, \"mud\"\\\n",
         "SURFACE.INI [surfaces] line 5, record \"1, 2, \\\"mud\\\"\\\\\": unknown surface type"},
    };
    for (const auto& c : cases) EXPECT_EQ(assignments_error(c.text), c.message) << c.text;
}

TEST(SurfaceIni, SoundRemaps) {
    const auto sample = parse_surface_ini(kelva_fixtures::surface_ini_sample().text());
    ASSERT_TRUE(sample.ok()) << sample.error().message();
    EXPECT_EQ(sample->assignments.size(), 3u);
    EXPECT_EQ(sample->sound_remaps[1][12], 40);
    EXPECT_EQ(sample->sound_remaps[6][5], 6);
    EXPECT_EQ(sample->sound_remaps[6][4], 4);

    const auto r = parse_surface_ini(
        "[surfaces]\n1,1,tile\n[Water]\n12=40\n13 41\n14 = 42 extra\n15=1x\n[sand]\n5 = 70000\n5=6\n[mud]\n1=2\n"
        "[surfaces]\n2=3\n");
    ASSERT_TRUE(r.ok()) << r.error().message();
    const auto water = static_cast<std::size_t>(SurfaceType::Water);
    const auto sand = static_cast<std::size_t>(SurfaceType::Sand);
    EXPECT_EQ(r->sound_remaps[water][12], 40);
    EXPECT_EQ(r->sound_remaps[water][13], 41);
    EXPECT_EQ(r->sound_remaps[water][14], 42);
    EXPECT_EQ(r->sound_remaps[water][15], 1);
    EXPECT_EQ(r->sound_remaps[sand][5], 6);
    EXPECT_EQ(r->sound_remaps[0][1], 1);  // [mud] is no surface kind
    EXPECT_EQ(r->sound_remaps[0][2], 2);
    EXPECT_EQ(parse_surface_ini("[surfaces]\n[sand]\n5 = 70000\n")->sound_remaps[sand][5], 4464);
}

TEST(SurfaceIni, RemapFailures) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"[surfaces]\n[Water]\n300 = 1\n",
         "SURFACE.INI [water] line 3, key \"300\": sound source must start with a digit and be in 0..255"},
        {"[surfaces]\n[water]\nx = 1\n",
         "SURFACE.INI [water] line 3, key \"x\": sound source must start with a digit and be in 0..255"},
        {"[surfaces]\n[sand]\n5 =\n",
         "SURFACE.INI [sand] line 3, key \"5\": sound target must start with a digit and fit in 0..2147483647"},
        {"[surfaces]\n[sand]\n5 = x\n",
         "SURFACE.INI [sand] line 3, key \"5\": sound target must start with a digit and fit in 0..2147483647"},
        {"[surfaces]\n[sand]\n5 = 2147483648\n",
         "SURFACE.INI [sand] line 3, key \"5\": sound target must start with a digit and fit in 0..2147483647"},
        {"[surfaces]\n[lava\n", "SURFACE.INI line 2: invalid section header \"[lava\""},
        {"[lava\n[surfaces]\n", "SURFACE.INI line 1: invalid section header \"[lava\""},
        // The assignments are read first and fail first.
        {"[lava\n[surfaces]\n1,2\n", "SURFACE.INI [surfaces] line 3, record \"1,2\": expected set, index, type"},
    };
    for (const auto& c : cases) EXPECT_EQ(ini_error(c.text), c.message) << c.text;
    // The assignments alone pass a malformed header over.
    EXPECT_EQ(assignments_error("[lava\n[surfaces]\n"), "<ok>");
}

TEST(SurfaceIni, SurfaceOfTexture) {
    const std::vector<SurfaceAssignment> list = {
        {130, SurfaceType::Water}, {0, SurfaceType::Sand}, {200, SurfaceType::Rock}};
    EXPECT_EQ(surface_type_for_texture(list, 130), SurfaceType::Water);
    EXPECT_EQ(surface_type_for_texture(list, 200), SurfaceType::Unknown);
    EXPECT_EQ(surface_type_for_texture(list, 0), SurfaceType::Unknown);
    EXPECT_EQ(surface_type_for_texture({{5, SurfaceType::Gloop}}, 5), SurfaceType::Gloop);
    EXPECT_EQ(surface_type_name(SurfaceType::ScapeDeepWater), "scapedeepwater");
}
