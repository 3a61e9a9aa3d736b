// labels: exportbase assets
#include "assets/source/orderings.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace fs = std::filesystem;
using namespace kelva_assets::source;
using olvex::import::model3d::Model3d;
using olvex::import::model3d::Face;

namespace {

kelva_base::Bytes bytes(std::string_view s) { return kelva_base::as_bytes(s); }

std::string failure(const kelva_base::Result<std::vector<std::uint16_t>>& r) { return r.ok() ? "ok" : r.error().chained(); }

Face face(std::initializer_list<std::uint32_t> vertices) {
    Face f;
    for (auto v : vertices) f.corners.push_back({v, 0, 0});
    return f;
}

}  // namespace

TEST(Orderings, ArtCandidates) {
    const fs::path root = "/i";
    EXPECT_EQ(rank_art_candidates(root, {"/i/maps/fxart/A.3D", "/i/fxart/b/A.3D"}),
              (std::vector<fs::path>{"/i/fxart/b/A.3D", "/i/maps/fxart/A.3D"}));
    EXPECT_EQ(rank_art_candidates(root, {"/i/other/a.3d", "/i/3dart/x/a.3d", "/i/3dart/a.3d"}),
              (std::vector<fs::path>{"/i/3dart/a.3d", "/i/3dart/x/a.3d", "/i/other/a.3d"}));
    // Equal keys (letter case only) keep their given order.
    EXPECT_EQ(rank_art_candidates(root, {"/i/maps/B.3D", "/i/maps/b.3d", "/i/maps/B.3d"}),
              (std::vector<fs::path>{"/i/maps/B.3D", "/i/maps/b.3d", "/i/maps/B.3d"}));
    EXPECT_TRUE(art_path_order(root, "/i/extra/maps/x.3d", "/i/y.3d"));  // maps deeper in the tree
    EXPECT_TRUE(art_path_order(root, "/i/fxart/z.3d", "/i/fxart/a/b.3d"));
    EXPECT_FALSE(art_path_order(root, "/i/fxart/a/b.3d", "/i/fxart/z.3d"));
}

TEST(Orderings, SourcePaths) {
    std::vector<SourceEntry> entries = {{"a/c", "", 0}, {"a/b/c", "", 0}, {"B/x", "", 0}, {"a/b", "", 0},
                                        {"a.b/c", "", 0}};
    std::vector<std::string> names;
    for (const auto& e : index_entries_by_path(entries)) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"B/x", "a/b", "a/b/c", "a/c", "a.b/c"}));
    EXPECT_FALSE(source_path_order("a/b", "a\\b"));
    EXPECT_FALSE(source_path_order("a\\b", "a/b"));
    EXPECT_TRUE(source_path_order("a", "a/b"));
    EXPECT_FALSE(source_path_order("a/b", "a/b"));
}

TEST(Orderings, MapsFromPairsAndSurfaceTypes) {
    auto m = ordered_map_from_pairs<int, char>({{7, 'x'}, {3, 'y'}, {7, 'z'}});
    EXPECT_EQ(m, (std::map<int, char>{{3, 'y'}, {7, 'z'}}));
    const std::pair<std::uint16_t, std::uint8_t> t1[] = {{5, 2}, {5, 9}, {0, 4}, {6, 1}};
    EXPECT_EQ(surface_types_by_key(t1), (std::map<std::uint16_t, std::uint8_t>{{5, 2}}));
    const std::pair<std::uint16_t, std::uint8_t> t2[] = {{12, 0}, {12, 5}, {13, 1}};
    EXPECT_EQ(surface_types_by_key(t2), (std::map<std::uint16_t, std::uint8_t>{{13, 1}}));
    EXPECT_TRUE(surface_types_by_key({}).empty());
}

TEST(Orderings, ItemNarrowing) {
    const std::int32_t ok[] = {65535, 1};
    EXPECT_EQ(*narrow_starting_items(ok), (std::vector<std::uint16_t>{65535, 1}));
    for (std::int32_t bad : {65536, -1}) {
        const std::int32_t items[] = {3, bad, 4};
        EXPECT_EQ(failure(narrow_starting_items(items)), "hud: starting item ID exceeds u16") << bad;
    }
    EXPECT_TRUE(narrow_item_list("ITEM.INI", "add_item_list", 4, std::nullopt)->empty());
    EXPECT_EQ(*narrow_item_list("ITEM.INI", "add_item_list", 4, std::vector<std::int32_t>{0, 9}),
              (std::vector<std::uint16_t>{0, 9}));
    EXPECT_EQ(failure(narrow_item_list("ITEM.INI", "add_item_list", 4, std::vector<std::int32_t>{1, 70000})),
              "hud: ITEM.INI add_item_list[4]: item 70000 exceeds u16");
    EXPECT_EQ(failure(narrow_item_list("ITEM.INI", "drop_use_item_list", 2, std::vector<std::int32_t>{-5})),
              "hud: ITEM.INI drop_use_item_list[2]: item -5 exceeds u16");
}

TEST(Orderings, CreditsText) {
    EXPECT_EQ(strip_carriage_returns(bytes("1,C,5,Name\r\n2,R,6,Other\r")),
              (std::vector<std::uint8_t>{'1', ',', 'C', ',', '5', ',', 'N', 'a', 'm', 'e', '\n', '2', ',', 'R', ',', '6',
                                         ',', 'O', 't', 'h', 'e', 'r'}));
    EXPECT_EQ(leading_comma_positions(bytes("1,C,5,Name")), (std::vector<std::size_t>{1, 3, 5}));
    EXPECT_EQ(leading_comma_positions(bytes("123456789,a,b,c")), (std::vector<std::size_t>{9}));
    EXPECT_TRUE(leading_comma_positions(bytes("12345678901,a,b,c")).empty());
}

TEST(Orderings, UsableNormals) {
    EXPECT_FALSE(usable_normal({1e-20f, 0, 0}));  // squared length subnormal
    EXPECT_TRUE(usable_normal({2e-19f, 0, 0}));
    EXPECT_FALSE(usable_normal({0, 0, 0}));
    EXPECT_FALSE(usable_normal({std::numeric_limits<float>::quiet_NaN(), 0, 0}));
    EXPECT_FALSE(usable_normal({2e19f, 0, 0}));  // overflows to infinity
    EXPECT_TRUE(usable_normal({0, -1, 0}));
}

TEST(Orderings, CornerNormals) {
    Model3d m;
    m.faces = {face({4, 1, 2}), face({1, 2})};
    m.face_normals = {{0, 0, 1}};  // shorter than the faces
    m.vertex_normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}, {0, 0, 0}};
    // Without an index list a corner's vertex index picks the normal.
    auto with = corner_normals_with_fallback(m);
    EXPECT_EQ(with, (std::vector<std::vector<Vec3>>{{{0, 0, 1}, {0, 1, 0}, {0, 0, -1}}, {{0, 1, 0}, {0, 0, -1}}}));
    auto opt = optional_corner_normals(m);
    ASSERT_EQ(opt.size(), 2u);
    EXPECT_EQ(opt[0][0], std::nullopt);  // vertex 4's normal is zero
    EXPECT_EQ(opt[0][1], (Vec3{0, 1, 0}));
    // With an index list of 3 entries for 5 corners, the last two have none.
    m.normal_indices = {0, 99, 1};
    with = corner_normals_with_fallback(m);
    EXPECT_EQ(with, (std::vector<std::vector<Vec3>>{{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 0}}}));
    opt = optional_corner_normals(m);
    EXPECT_EQ(opt[1], (std::vector<std::optional<Vec3>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(face_vertex_indices(m), (std::vector<std::vector<std::uint32_t>>{{4, 1, 2}, {1, 2}}));
}

TEST(Orderings, PaletteAndPlainCopies) {
    std::array<std::uint8_t, 768> pal{};
    pal[0] = 200;
    pal[48] = 3, pal[49] = 2, pal[50] = 1;
    pal[765] = 255, pal[766] = 128, pal[767] = 7;
    auto entries = palette_entries_6bit(pal);
    ASSERT_EQ(entries.size(), 255u);
    EXPECT_EQ(entries.front().index, 1);
    EXPECT_EQ(entries[15], (PaletteEntry6{16, {0, 0, 0}}));
    EXPECT_EQ(entries.back(), (PaletteEntry6{255, {63, 32, 1}}));
    const std::uint16_t v[] = {0, 65535};
    EXPECT_EQ(widen_indices(v), (std::vector<std::size_t>{0, 65535}));
}

TEST(Orderings, SegmentLookup) {
    std::vector<olvex::import::rob::RobSegment> segs(3);
    std::memcpy(segs[0].name.data(), "MB_PG031", 8);
    std::memcpy(segs[1].name.data(), "mb_pg03\0", 8);
    std::memcpy(segs[2].name.data(), "MB_PG03\0", 8);
    EXPECT_EQ(find_segment(segs, "MB_PG03"), &segs[1]);
    EXPECT_EQ(find_segment(segs, "MB_PG0"), nullptr);
    EXPECT_EQ(find_segment({}, "MB_PG03"), nullptr);
}
