// labels: worlddocs
#include <gtest/gtest.h>

#include "assets/player_export/visibility.hpp"
#include "fixtures/pvo_writer.hpp"

namespace pe = kelva_assets::player_export;
namespace pvo = olvex::import::pvo;

namespace {

pvo::Pvo octree() {
    pvo::Pvo p;
    p.nodes = {pvo::PvoNode{{{1, 13}, {6, 18}}, 0, pvo::kNoLeaf, 0x42}, pvo::PvoNode{{}, 13, 40, 0},
               pvo::PvoNode{{}, 18, 52, 0}};
    p.leaves = {pvo::PvoLeaf{{{0, 2}}, 40}, pvo::PvoLeaf{{{3, 1}, {0, 3}}, 52}};
    p.polygons = {15, 10, 11, 99};
    return p;
}

std::string failure(const kelva_base::Result<std::vector<pe::VisibilityNode>>& r) { return r ? "" : r.error().message(); }

}  // namespace

TEST(VisibilityNodes, ChildrenAndObjects) {
    const auto nodes = pe::visibility_nodes("maps/TOWN.PVO", octree());
    ASSERT_TRUE(nodes) << nodes.error().message();
    ASSERT_EQ(nodes->size(), 3u);
    EXPECT_EQ((*nodes)[0].children[1], 1u);
    EXPECT_EQ((*nodes)[0].children[6], 2u);
    EXPECT_FALSE((*nodes)[0].children[0]);
    EXPECT_TRUE((*nodes)[0].objects.empty());
    EXPECT_EQ((*nodes)[1].objects, (std::vector<std::uint16_t>{15, 10}));
    // Ranges are taken from the last to the first.
    EXPECT_EQ((*nodes)[2].objects, (std::vector<std::uint16_t>{15, 10, 11, 99}));
    EXPECT_TRUE(pe::check_model_visibility(pe::ModelVisibility{{0, 0, 0}, 64, *nodes}));
}

TEST(VisibilityNodes, Failures) {
    auto child = octree();
    child.nodes[0].children[1].second = 14;
    EXPECT_EQ(failure(pe::visibility_nodes("maps/TOWN.PVO", child)), "maps/TOWN.PVO OCTR 0: unsupported child 14");
    auto leaf = octree();
    leaf.nodes[2].leaf_ref = 41;
    EXPECT_EQ(failure(pe::visibility_nodes("x", leaf)), "PVO leaf missing after parsing");
    auto range = octree();
    range.leaves[1].entries[0] = {3, 2};
    EXPECT_EQ(failure(pe::visibility_nodes("x", range)), "PVO MLST range outside parsed data");
}

TEST(VisibilityNodes, FromPvoBytes) {
    kelva_fixtures::PvoFields layout;
    layout.nodes = {kelva_fixtures::PvoNodeFields{0x06, pvo::kNoLeaf, {13, 18}}, kelva_fixtures::PvoNodeFields{0, 0, {}},
                    kelva_fixtures::PvoNodeFields{0, pvo::kNoLeaf, {}}};
    layout.leaves = {kelva_fixtures::PvoLeafFields{{{0, 2}}}};
    layout.polygons = {5, 9};
    const auto parsed = pvo::parse_pvo(kelva_fixtures::write_pvo(layout));
    ASSERT_TRUE(parsed) << parsed.error().display();
    const auto nodes = pe::visibility_nodes("maps/TOWN.PVO", *parsed);
    ASSERT_TRUE(nodes) << nodes.error().message();
    EXPECT_EQ((*nodes)[0].children[1], 1u);
    EXPECT_EQ((*nodes)[0].children[2], 2u);
    EXPECT_EQ((*nodes)[1].objects, (std::vector<std::uint16_t>{5, 9}));
}
