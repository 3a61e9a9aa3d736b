// labels: models
#include "formats/import/pvo.hpp"

#include <gtest/gtest.h>

#include "fixtures/pvo_writer.hpp"

namespace {

using namespace olvex::import::pvo;
using namespace kelva_fixtures;

// Root with two children (octants 1 and 6); the first child has a leaf.
PvoFields valid_layout() {
    PvoFields layout;
    layout.nodes = {PvoNodeFields{0x42, kNoLeaf, {13, 18}}, PvoNodeFields{0, 0, {}}, PvoNodeFields{0x01, 7, {kNoChild}}};
    layout.leaves = {PvoLeafFields{{{0, 2}}}, PvoLeafFields{{{2, 1}, {0, 3}}}};
    layout.polygons = {5, 9, 11};
    layout.header[0] = 77;
    layout.header[12] = 99;
    return layout;
}

std::string hx(std::size_t value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%zX", value);
    return buf;
}

std::string error_of(const ByteVec& bytes) {
    auto pvo = parse_pvo(bytes);
    EXPECT_FALSE(pvo.ok());
    return pvo.ok() ? std::string() : pvo.error().message();
}

TEST(Pvo, ValidFile) {
    auto pvo = parse_pvo(write_pvo(valid_layout()));
    ASSERT_TRUE(pvo.ok()) << pvo.error().message();
    EXPECT_EQ(pvo->header.words[0], 77u);
    EXPECT_EQ(pvo->header.words[12], 99u);
    EXPECT_EQ(pvo->header.node_count(), 3u);
    ASSERT_EQ(pvo->nodes.size(), 3u);
    EXPECT_EQ(pvo->nodes[0].children, (std::vector<std::pair<std::uint8_t, std::uint32_t>>{{1, 13}, {6, 18}}));
    EXPECT_EQ(pvo->nodes[1].byte_offset, 13u);
    EXPECT_EQ(pvo->nodes[2].byte_offset, 18u);
    EXPECT_EQ(pvo->nodes[2].leaf_ref, 7u);
    ASSERT_EQ(pvo->leaves.size(), 2u);
    EXPECT_EQ(pvo->leaves[1].offset, 7u);
    EXPECT_EQ(pvo->leaves[1].entries, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{2, 1}, {0, 3}}));
    EXPECT_EQ(pvo->polygons, (std::vector<std::uint16_t>{5, 9, 11}));
}

TEST(Pvo, TrailingBytesAfterEndAreIgnored) {
    PvoFields layout = valid_layout();
    layout.trailing = {1, 2, 3};
    EXPECT_TRUE(parse_pvo(write_pvo(layout)).ok());
}

TEST(Pvo, HeaderFailures) {
    ByteVec bad_length = write_pvo(valid_layout());
    bad_length[7] = 51;
    ByteVec bad_tag = write_pvo(valid_layout());
    bad_tag[3] = 'X';
    ByteVec short_payload = write_pvo(valid_layout());
    short_payload.resize(59);
    struct Case {
        const char* what;
        ByteVec bytes;
        std::string message;
    };
    const Case cases[] = {
        {"15 bytes", ByteVec(15, 0), "PVO file too small: 15 bytes"},
        {"first tag", bad_tag, "PVO expected OCTH section, got 'OCTX'"},
        {"OCTH length", bad_length, "PVO OCTH data_length expected 52 (0x34), got 51 (0x33)"},
        {"OCTH payload", short_payload, "PVO OCTH payload too short at 0x8"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.bytes), c.message) << c.what;
}

TEST(Pvo, SectionFailures) {
    const ByteVec good = write_pvo(valid_layout());
    const std::size_t octr = 60;
    struct Case {
        const char* what;
        ByteVec bytes;
        std::string message;
    };
    ByteVec wrong_tag = good;
    wrong_tag[octr + 3] = 'X';
    ByteVec past_end = good;
    past_end[octr + 4] = 1;  // length 16 MiB more
    ByteVec only_tag(good.begin(), good.begin() + octr + 5);
    ByteVec none(good.begin(), good.begin() + octr + 2);
    const std::size_t octr_len = encode_pvo_nodes(valid_layout().nodes).size();
    const std::size_t plst_len = encode_pvo_leaves(valid_layout().leaves).size();
    const std::size_t mlst_end = octr + 8 + octr_len + 8 + plst_len + 8 + 6;
    ByteVec no_end(good.begin(), good.begin() + mlst_end);
    ByteVec half_end(good.begin(), good.begin() + mlst_end + 6);
    ByteVec endx = good;
    endx[mlst_end + 3] = 'X';
    ByteVec end_length = good;
    end_length[mlst_end + 7] = 1;
    const Case cases[] = {
        {"wrong section", wrong_tag, "PVO expected OCTR section, got 'OCTX'"},
        {"section past the end", past_end,
         "PVO OCTR section extends past end of file (section ends at " + hx(octr + 8 + 0x1000000 + octr_len) +
             ", file is " + hx(good.size()) + " bytes)"},
        {"tag cut", none, "PVO read out of bounds at offset 0x3C for tag"},
        {"length cut", only_tag, "PVO read out of bounds at offset 0x40"},
        {"file ends after MLST", no_end, "PVO read out of bounds at offset " + hx(mlst_end) + " for tag"},
        {"END cut", half_end, "PVO read out of bounds at offset " + hx(mlst_end + 4)},
        {"ENDX", endx, "PVO expected END section, got 'ENDX'"},
        {"END length", end_length, "PVO END data_length expected 0, got 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.bytes), c.message) << c.what;
}

TEST(Pvo, EndCheckAtTheEdges) {
    ByteVec bytes = {'x', 'E', 'N', 'D', ' ', 0, 0, 0, 0};
    EXPECT_TRUE(check_pvo_end(bytes, 1).ok());
    ByteVec tail(10, 0);
    EXPECT_EQ(check_pvo_end(tail, 7).error().message(), "PVO read out of bounds at offset 0x7 for tag");
    EXPECT_EQ(check_pvo_end(tail, 4).error().message(), "PVO read out of bounds at offset 0x8");
    ByteVec bad_utf8 = {'E', 'N', 0xC3, 'X', 0, 0, 0, 0};
    EXPECT_EQ(check_pvo_end(bad_utf8, 0).error().message(), "PVO expected END section, got 'EN\xEF\xBF\xBDX'");
}

TEST(Pvo, ContentFailures) {
    struct Case {
        const char* what;
        PvoFields layout;
        std::string message;
    };
    std::vector<Case> cases;
    {
        PvoFields s = valid_layout();
        s.nodes = {PvoNodeFields{0xFF, kNoLeaf, {}}};
        ByteVec raw = encode_pvo_nodes(s.nodes);
        cases.push_back({"children cut", s, "PVO OCTR truncated child_refs at offset 0x5 (need 32 bytes for 8 children, have 0)"});
    }
    {
        PvoFields s = valid_layout();
        s.fill_counts = false;
        s.header[1] = 4, s.header[2] = 1, s.header[3] = 3;
        cases.push_back({"node count", s, "PVO OCTR node count mismatch: parsed 3 nodes, header says 4"});
    }
    {
        PvoFields s = valid_layout();
        s.fill_counts = false;
        s.header[1] = 3, s.header[2] = 1, s.header[3] = 4;
        cases.push_back({"polygon count", s, "PVO header mlst_polygon_count (4) != MLST entry count (3)"});
    }
    {
        PvoFields s = valid_layout();
        s.fill_counts = false;
        s.header[1] = 3, s.header[2] = 3, s.header[3] = 3;
        cases.push_back({"leaf count", s, "PVO leaf_nodes mismatch: header says 3, OCTR has 2 nodes with leaf data"});
    }
    {
        PvoFields s = valid_layout();
        s.nodes[2].child_refs = {0xFFFFFFFDu};
        cases.push_back({"child reference", s,
                         "PVO OCTR node at 0x12 child octant 0 references offset 0xFFFFFFFD which is not a valid node "
                         "byte_offset"});
    }
    {
        PvoFields s = valid_layout();
        s.nodes[0].child_refs = {13, 14};
        cases.push_back({"child reference inside a node", s,
                         "PVO OCTR node at 0x0 child octant 6 references offset 0xE which is not a valid node "
                         "byte_offset"});
    }
    {
        PvoFields s = valid_layout();
        s.nodes[2].leaf_ref = 20;  // the PLST data is 20 bytes long
        cases.push_back({"leaf reference", s, "PVO OCTR node at 0x12 has leaf_ref 0x14 outside PLST range (0..0x14)"});
    }
    {
        PvoFields s = valid_layout();
        s.leaves[1].entries[0] = {2, 2};
        cases.push_back({"leaf range", s,
                         "PVO PLST leaf at 0x7 entry overflows MLST: mlst_start=2 + count=2 > mlst_polygon_count=3"});
    }
    for (const Case& c : cases) EXPECT_EQ(error_of(write_pvo(c.layout)), c.message) << c.what;
}

TEST(Pvo, SectionParsers) {
    EXPECT_EQ(parse_pvo_octr(ByteVec{0, 0xFF, 0xFF}).error().message(),
              "PVO OCTR truncated node at offset 0x0 (need 5 bytes, have 3)");
    ByteVec plst = {0, 2, 1, 0, 5, 0, 0, 0};
    EXPECT_EQ(parse_pvo_plst(plst).error().message(),
              "PVO PLST truncated entries at offset 0x2 (need 12 bytes for 2 entries, have 6)");
    auto empty_leaf = parse_pvo_plst(ByteVec{0});
    ASSERT_TRUE(empty_leaf.ok());
    EXPECT_EQ(empty_leaf->size(), 1u);
    EXPECT_EQ(parse_pvo_mlst(ByteVec(7, 0)).error().message(), "PVO MLST payload size 7 is not a multiple of 2");
    EXPECT_EQ(parse_pvo_mlst(ByteVec{1, 2})->at(0), 0x0201);
}

TEST(Pvo, LeafRangeTable) {
    struct Case {
        std::uint32_t start;
        std::uint16_t count;
        std::uint32_t polygons;
        bool ok;
    };
    const Case cases[] = {{10, 5, 15, true}, {10, 5, 14, false}, {0, 0, 0, true},
                          {0xFFFFFFFFu, 1, 0xFFFFFFFFu, false}, {0xFFFFFFFFu, 0, 0xFFFFFFFFu, true}};
    for (const Case& c : cases) {
        PvoLeaf leaf;
        leaf.offset = 0x2A;
        leaf.entries = {{c.start, c.count}};
        auto r = check_pvo_plst_ranges(c.polygons, {PvoLeaf{}, leaf});
        EXPECT_EQ(r.ok(), c.ok) << c.start << "+" << c.count;
        if (!r.ok()) {
            EXPECT_EQ(r.error().message(), "PVO PLST leaf at 0x2A entry overflows MLST: mlst_start=" +
                                               std::to_string(c.start) + " + count=" + std::to_string(c.count) +
                                               " > mlst_polygon_count=" + std::to_string(c.polygons));
        }
    }
}

}  // namespace
