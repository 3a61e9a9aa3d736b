// labels: media
#include "media/smk/bits.hpp"

#include <gtest/gtest.h>

#include "fixtures/smacker_writer.hpp"

using namespace kelva_fixtures;
using smk::BitReader;
using smk::Error;
using smk::HuffTree16;
using smk::HuffTree8;

namespace {

// An 8-bit tree holding the single leaf `v`: lookups read no bits.
void single_leaf_tree8(SmkBitWriter& w, std::uint32_t v) { w.bit(1).bit(0).bits8(v).bit(0); }

// A complete tree of 2^depth leaves 0, 1, 2, ...; with `extra_branch` the last
// leaf is a branch of two leaves instead.
void balanced(SmkBitWriter& w, int depth, std::uint32_t& next, bool extra_branch, bool last) {
    if (depth == 0) {
        if (extra_branch && last) {
            w.bit(1).bit(0).bits8(next).bit(0).bits8(next);
        } else {
            w.bit(0).bits8(next);
        }
        ++next;
        return;
    }
    w.bit(1);
    balanced(w, depth - 1, next, extra_branch, false);
    balanced(w, depth - 1, next, extra_branch, last);
}

}  // namespace

TEST(SmkBitReader, TakesLowBitsFirstAndFailsWithoutConsuming) {
    const ByteVec one{0b00000101};
    BitReader r(one);
    std::vector<std::uint32_t> got;
    for (int i = 0; i < 8; ++i) got.push_back(r.bit().value());
    EXPECT_EQ(got, (std::vector<std::uint32_t>{1, 0, 1, 0, 0, 0, 0, 0}));
    auto past = r.bit();
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().kind(), Error::Kind::BitstreamExhausted);

    const ByteVec two{0xF0, 0x0F};
    BitReader straddle(two);
    for (int i = 0; i < 3; ++i) (void)straddle.bit();
    EXPECT_EQ(straddle.bits8().value(), 0xFEu);
    // Bit 3 of the last byte: a straddling read needs a next byte.
    EXPECT_EQ(straddle.byte_index(), 1u);
    EXPECT_FALSE(straddle.bits8());
    EXPECT_EQ(straddle.byte_index(), 1u);
    EXPECT_EQ(straddle.bit_index(), 3u);
    EXPECT_EQ(straddle.bit().value(), 1u);  // 0x0F >> 3

    const ByteVec aligned{0xAB};
    BitReader whole(aligned);
    EXPECT_EQ(whole.bits8().value(), 0xABu);
    EXPECT_FALSE(whole.bits8());
}

TEST(SmkHuffTree8, EmptyTreeAndTrailingBit) {
    SmkBitWriter w;
    w.bit(0).bit(0);
    BitReader r(w.bytes);
    auto tree = HuffTree8::build(r);
    ASSERT_TRUE(tree) << tree.error().display();
    const std::size_t before = r.bits_left();
    EXPECT_EQ(tree->lookup(r).value(), 0u);
    EXPECT_EQ(r.bits_left(), before);

    SmkBitWriter bad;
    bad.bit(0).bit(1);
    BitReader rb(bad.bytes);
    auto failed = HuffTree8::build(rb);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "huffman tree build failed: expected trailing 0 bit");

    const ByteVec nothing;
    BitReader rn(nothing);
    EXPECT_EQ(HuffTree8::build(rn).error().kind(), Error::Kind::BitstreamExhausted);
}

TEST(SmkHuffTree8, NodeLimit) {
    SmkBitWriter full;
    std::uint32_t next = 0;
    full.bit(1);
    balanced(full, 8, next, false, true);
    full.bit(0);
    BitReader r(full.bytes);
    auto tree = HuffTree8::build(r);
    ASSERT_TRUE(tree) << tree.error().display();
    EXPECT_EQ(tree->nodes().size(), 511u);
    // Path 11111111 leads to the last leaf, 00000001 to leaf 1; then the bits run out.
    SmkBitWriter codes;
    for (int i = 0; i < 8; ++i) codes.bit(1);
    for (int i = 0; i < 7; ++i) codes.bit(0);
    codes.bit(1);
    BitReader rc(codes.bytes);
    EXPECT_EQ(tree->lookup(rc).value(), 255u);
    EXPECT_EQ(tree->lookup(rc).value(), 1u);
    EXPECT_EQ(tree->lookup(rc).error().kind(), Error::Kind::BitstreamExhausted);

    SmkBitWriter over;
    next = 0;
    over.bit(1);
    balanced(over, 8, next, true, true);
    over.bit(0);
    BitReader ro(over.bytes);
    auto refused = HuffTree8::build(ro);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "huffman tree build failed: huff8 tree size exceeded");
}

TEST(SmkHuffTree8, EncodedCodesLookUpTheirSymbols) {
    const std::map<std::uint32_t, std::uint64_t> counts{{3, 50}, {200, 1}, {0, 7}, {77, 7}, {255, 2}};
    SmkTreeEncoder enc(counts);
    SmkBitWriter w;
    write_tree8(w, enc);
    const std::vector<std::uint32_t> message{3, 3, 200, 0, 77, 255, 3, 0};
    for (auto v : message) w.path(enc.code(v));
    BitReader r(w.bytes);
    auto tree = HuffTree8::build(r);
    ASSERT_TRUE(tree) << tree.error().display();
    for (auto v : message) EXPECT_EQ(tree->lookup(r).value(), v);
}

namespace {

// A 16-bit tree whose 8-bit halves are single leaves, so each 16-bit leaf is
// its 0 bit alone and always holds (high << 8 | low).
void header16(SmkBitWriter& w, std::uint32_t low, std::uint32_t high, std::array<std::uint32_t, 3> escapes) {
    w.bit(1);
    single_leaf_tree8(w, low);
    single_leaf_tree8(w, high);
    for (auto e : escapes) w.bits8(e & 0xFF).bits8(e >> 8);
}

smk::Result<HuffTree16> build16(const ByteVec& bytes, std::uint32_t alloc) {
    BitReader r(bytes);
    return HuffTree16::build(r, alloc);
}

}  // namespace

TEST(SmkHuffTree16, BuildRefusals) {
    struct Case {
        const char* name;
        std::uint32_t alloc;
        int branches;  // a chain of branches, each with a leaf on its right
        std::uint32_t trailing;
        const char* text;
    };
    const Case cases[] = {
        {"zero nodes expected", 12, 0, 0, "huffman tree build failed: huff16 tree size exceeded"},
        {"not a multiple of 4", 14, 0, 0, "huffman tree build failed: illegal alloc_size for huff16"},
        {"below 12", 8, 0, 0, "huffman tree build failed: illegal alloc_size for huff16"},
        {"fewer nodes than allocated", 12 + 4 * 5, 1, 0,
         "huffman tree build failed: huff16 tree size does not match expected"},
        {"more nodes than allocated", 12 + 4 * 3, 2, 0, "huffman tree build failed: huff16 tree size exceeded"},
        {"trailing 1", 12 + 4 * 3, 1, 1, "huffman tree build failed: expected trailing 0 bit"},
        {"exact", 12 + 4 * 5, 2, 0, "ok"},
    };
    for (const auto& c : cases) {
        SmkBitWriter w;
        header16(w, 0x34, 0x12, {0, 1, 2});
        for (int i = 0; i < c.branches; ++i) w.bit(1);
        for (int i = 0; i <= c.branches; ++i) w.bit(0);
        w.bit(c.trailing);
        auto tree = build16(w.bytes, c.alloc);
        EXPECT_EQ(tree ? std::string("ok") : tree.error().display(), c.text) << c.name;
    }

    SmkBitWriter empty;
    empty.bit(0).bit(0);
    auto e = build16(empty.bytes, 7);  // the allocation size plays no part in an empty tree
    ASSERT_TRUE(e) << e.error().display();
    const ByteVec none;
    BitReader rn(none);
    EXPECT_EQ(e->lookup(rn).value(), 0u);
    SmkBitWriter empty_bad;
    empty_bad.bit(0).bit(1);
    EXPECT_EQ(build16(empty_bad.bytes, 12).error().display(), "huffman tree build failed: expected trailing 0 bit");
    SmkBitWriter cut;
    header16(cut, 1, 2, {0, 1, 2});
    EXPECT_EQ(build16(cut.bytes, 16).error().kind(), Error::Kind::BitstreamExhausted);
}

TEST(SmkHuffTree16, EscapeLeavesReadTheCache) {
    // Leaves: left 0x1234 (equal to escape 1), right 0x0005; escape 0 also unequal.
    SmkBitWriter w;
    w.bit(1);
    // Low byte tree: 0 -> 0x34, 1 -> 0x05; high byte tree: 0 -> 0x12, 1 -> 0x00.
    w.bit(1).bit(1).bit(0).bits8(0x34).bit(0).bits8(0x05).bit(0);
    w.bit(1).bit(1).bit(0).bits8(0x12).bit(0).bits8(0x00).bit(0);
    for (std::uint32_t e : {0x7777u, 0x1234u, 0x1234u}) w.bits8(e & 0xFF).bits8(e >> 8);
    w.bit(1);
    w.bit(0).bit(0).bit(0);  // leaf: low 0x34, high 0x12
    w.bit(0).bit(1).bit(1);  // leaf: low 0x05, high 0x00
    w.bit(0);
    BitReader r(w.bytes);
    auto tree = HuffTree16::build(r, 12 + 4 * 3);
    ASSERT_TRUE(tree) << tree.error().display();
    // Equal to escapes 1 and 2: the lower entry wins.
    EXPECT_EQ(tree->nodes()[1], HuffTree16::kCacheMarker | 1u);
    EXPECT_EQ(tree->nodes()[2], 5u);
    EXPECT_EQ(tree->cache(), (std::array<std::uint32_t, 3>{0x7777, 0x1234, 0x1234}));

    tree->set_cache({9, 42, 8});
    SmkBitWriter q;
    q.bit(0).bit(1);
    BitReader rq(q.bytes);
    EXPECT_EQ(tree->lookup(rq).value(), 42u);
    EXPECT_EQ(tree->cache(), (std::array<std::uint32_t, 3>{42, 9, 42}));
    EXPECT_EQ(tree->lookup(rq).value(), 5u);
    EXPECT_EQ(tree->cache(), (std::array<std::uint32_t, 3>{5, 42, 9}));
}

TEST(SmkHuffTree16, CacheShifts) {
    const std::map<std::uint32_t, std::uint64_t> counts{{1, 1}, {2, 1}, {3, 1}};
    SmkTree16Encoder enc(counts);
    struct Case {
        std::uint32_t value;
        std::array<std::uint32_t, 3> after;
    };
    const Case cases[] = {{3, {3, 1, 2}}, {1, {1, 2, 3}}, {2, {2, 1, 2}}};
    for (const auto& c : cases) {
        SmkBitWriter w;
        enc.write(w);
        enc.put(w, c.value);
        BitReader r(w.bytes);
        auto tree = HuffTree16::build(r, enc.alloc_size());
        ASSERT_TRUE(tree) << tree.error().display();
        tree->set_cache({1, 2, 3});
        EXPECT_EQ(tree->lookup(r).value(), c.value);
        EXPECT_EQ(tree->cache(), c.after) << c.value;
    }
}

TEST(SmkHuffTree16, DegenerateDeepTreeBuildsWithoutRecursion) {
    // Two million branches, each the left child of the one before: a recursive
    // builder would need one stack frame per level.
    constexpr std::uint32_t depth = 2'000'000;
    SmkBitWriter w;
    header16(w, 0x22, 0x11, {0, 1, 2});
    for (std::uint32_t i = 0; i < depth; ++i) w.bit(1);
    for (std::uint32_t i = 0; i <= depth; ++i) w.bit(0);
    w.bit(0);
    const std::uint32_t nodes = 2 * depth + 1;
    BitReader r(w.bytes);
    auto tree = HuffTree16::build(r, 12 + 4 * nodes);
    ASSERT_TRUE(tree) << tree.error().display();
    EXPECT_EQ(tree->nodes().size(), nodes);
    // The deepest leaf sits behind `depth` left turns; the root's right child is the last node.
    EXPECT_EQ(tree->nodes()[0], HuffTree16::kBranch | (nodes - 1));
    SmkBitWriter path;
    for (std::uint32_t i = 0; i < depth; ++i) path.bit(0);
    path.bit(1);
    BitReader rp(path.bytes);
    EXPECT_EQ(tree->lookup(rp).value(), 0x1122u);
    EXPECT_EQ(tree->lookup(rp).value(), 0x1122u);
    EXPECT_EQ(rp.bits_left(), 7u);
}
