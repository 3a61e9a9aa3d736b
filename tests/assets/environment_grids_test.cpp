// labels: worlddocs
#include <gtest/gtest.h>

#include <cmath>

#include "assets/environment/bank.hpp"
#include "assets/environment/grids.hpp"
#include "fixtures/qvb_writer.hpp"
#include "fixtures/world_builder.hpp"

namespace e = kelva_assets::environment;
namespace si = olvex::import::surface_ini;
using kelva_fixtures::ByteVec;

TEST(EnvironmentGrids, EngineHeights) {
    // Codes 0, 127, 128 (same as 0: only 7 bits count), 255 (as 127).
    const ByteVec layer = {0, 127, 128, 255};
    const auto h = e::terrain_heights(layer, 100);
    EXPECT_EQ(h.side, 2u);
    EXPECT_EQ(h.offset, 100);
    EXPECT_EQ(h.heights, (std::vector<float>{100.0f, -7660.0f, 100.0f, -7660.0f}));
    EXPECT_EQ(e::grid_side(65536), 256u);
    EXPECT_EQ(e::grid_side(65535), 255u);
    EXPECT_EQ(e::grid_side(0), 0u);
}

TEST(EnvironmentGrids, WaveParameters) {
    EXPECT_EQ(*e::wave_parameters("4,2,3", 3), (e::Vec3{4.0f, 2.0f, 3.0f}));
    EXPECT_EQ(e::wave_parameters("4,2", 3).error().message(), "world 3: world_wave requires three parameters");
    const auto bad = e::wave_parameters("4.5,2,3", 3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "world 3: world_wave");
    EXPECT_FALSE(bad.error().causes().empty());
}

TEST(EnvironmentGrids, WaterFlags) {
    const e::Vec3 p{1, 2, 3};
    // All code 0: every vertex waves except row 0 and column 0.
    const auto all = e::water_grid(p, ByteVec(9, 0));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->animated_vertices, (std::vector<bool>{false, false, false, false, true, true, false, true, true}));

    // 2 x 2 layers: the vertex (1, 1) looks at its own cell and the three before it.
    struct Case {
        ByteVec layer;  // (0,0) (0,1) (1,0) (1,1)
        bool waves;
    };
    for (const Case& c : {Case{{30, 30, 30, 5}, false},   // own cell 5 is not water
                          Case{{30, 30, 5, 30}, true},    // left cell 5 is
                          Case{{31, 5, 30, 0}, true},     // above cell 5 is
                          Case{{64, 64, 64, 64}, true},   // 64 is code 0
                          Case{{30, 30, 30, 1}, false}}) {
        const auto w = e::water_grid(p, c.layer);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->animated_vertices[3], c.waves) << int(c.layer[0]) << "," << int(c.layer[3]);
    }
    for (std::size_t n : {0u, 1u, 5u}) EXPECT_EQ(e::water_grid(p, ByteVec(n, 0)).error().message(), "invalid terrain grid");
}

TEST(EnvironmentGrids, WaterTextureKeys) {
    using A = si::SurfaceAssignment;
    // First entry of a key wins; nothing after key 0 is seen.
    const std::vector<A> table = {{300, si::SurfaceType::Water},      {12, si::SurfaceType::ScapeDeepWater},
                                  {300, si::SurfaceType::Rock},       {7, si::SurfaceType::Lava},
                                  {9, si::SurfaceType::Unknown},      {0, si::SurfaceType::Water},
                                  {1000, si::SurfaceType::DeepWater}};
    EXPECT_EQ(e::water_texture_keys(table), (std::vector<std::uint16_t>{12, 300}));
    EXPECT_TRUE(e::water_texture_keys({{5, si::SurfaceType::Sand}}).empty());
}

TEST(EnvironmentGrids, VertexColour) {
    const e::TerrainLighting l{2, {10, 20, 30}, {100, 200, 300}, {0, 0, -1}};
    EXPECT_EQ(e::vertex_colour(l, {0, 0, 1}), (e::Vec3{110, 220, 255}));
    EXPECT_EQ(e::vertex_colour(l, {0, 0, -1}), (e::Vec3{10, 20, 30}));  // facing away: ambient only
    EXPECT_EQ(e::vertex_colour(l, {NAN, 0, 0}), (e::Vec3{10, 20, 30}));
    const e::TerrainLighting dark{2, {-5, NAN, 0}, {0, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(e::vertex_colour(dark, {0, 0, -0.0f}), (e::Vec3{0, 0, 0}));
    const auto rgba = e::vertex_rgba(l, {0, 0, 1});
    EXPECT_EQ(rgba[2], 1.0f);
    EXPECT_EQ(rgba[3], 1.0f);
    EXPECT_EQ(rgba[0], 110.0f / 255.0f);
}

TEST(EnvironmentGrids, WorldPalette) {
    std::array<std::uint8_t, 768> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = std::uint8_t(i);
    const auto pal = e::world_palette(raw);
    ASSERT_EQ(pal.size(), 256u);
    EXPECT_EQ(pal[0], (e::Rgb{0, 0, 0}));
    EXPECT_EQ(pal[1], (e::Rgb{0, 4, 4}));  // 3, 4, 5 with the low bits cleared
    EXPECT_EQ(pal[255], (e::Rgb{252, 252, 252}));
}

TEST(EnvironmentBank, Directory) {
    using kelva_fixtures::qvb_record;
    const ByteVec image = kelva_fixtures::texture_bank({kelva_fixtures::pattern_image(12, 2, 2)});
    // A record, an "END " marker with its four bytes, another record, then 13 zeros.
    ByteVec bank = image;
    for (char c : std::string("END \1\2\3\4")) bank.push_back(std::uint8_t(c));
    const ByteVec second = kelva_fixtures::texture_bank({kelva_fixtures::pattern_image(3, 2, 2)});
    bank.insert(bank.end(), second.begin(), second.end());
    bank.insert(bank.end(), 13, 0);
    bank.insert(bank.end(), image.begin(), image.end());  // past the end marker: unread
    const auto dir = e::read_bank_directory(bank);
    ASSERT_TRUE(dir) << dir.error().message();
    ASSERT_EQ(dir->size(), 2u);
    EXPECT_EQ((*dir)[0], (e::BankEntry{"TEX012", 0, image.size(), 12}));
    EXPECT_EQ((*dir)[1], (e::BankEntry{"TEX003", image.size() + 8, second.size(), 3}));
    const auto img = e::read_bank_image(*dir, bank, 1);
    ASSERT_TRUE(img) << img.error().message();
    EXPECT_EQ(img->width, 2);
    EXPECT_EQ(e::read_bank_image(*dir, bank, 2).error().message(), "QVB image 2 missing");

    // A standalone picture is one entry; names without a number give image 0.
    ByteVec standalone = {'Q', 'V', 'B', 'F', 0, 0};
    EXPECT_EQ(*e::read_bank_directory(standalone), (std::vector<e::BankEntry>{{"", 0, 6, 0}}));
    const ByteVec odd = qvb_record("ABC", {});
    EXPECT_EQ((*e::read_bank_directory(odd))[0].image, 0);
    const ByteVec signed_name = qvb_record("TEX+7", {});
    EXPECT_EQ((*e::read_bank_directory(signed_name))[0].image, 7);
    // Twelve bytes or fewer end the walk.
    EXPECT_TRUE(e::read_bank_directory(ByteVec(12, 1))->empty());
}

TEST(EnvironmentBank, Failures) {
    EXPECT_FALSE(e::read_bank_directory(ByteVec{'Q', 'V', 'B'}));
    ByteVec cut = kelva_fixtures::qvb_record("TEX001", ByteVec(40, 0));
    cut.resize(cut.size() - 1);
    EXPECT_EQ(e::read_bank_directory(cut).error().message(), "QVB record TEX001: payload exceeds file length");
    // An entry whose bytes hold no image: the texture-bank reader stops at 13 zeros.
    const ByteVec empty(20, 0);
    const auto img = e::read_bank_image({{"X", 0, 13, 0}}, empty, 0);
    ASSERT_FALSE(img);
    EXPECT_EQ(img.error().message(), "QVB image 0: empty record");
    // An entry reaching past the bytes given.
    const std::vector<e::BankEntry> far = {{"X", 4, 100, 0}};
    EXPECT_FALSE(e::read_bank_image(far, empty, 0));
}
