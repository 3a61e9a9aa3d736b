// labels: media
#include "media/smk/video.hpp"

#include <gtest/gtest.h>

#include "fixtures/smacker_writer.hpp"

using namespace kelva_fixtures;
using smk::Palette;

namespace {

Palette numbered() {
    Palette p;
    for (std::size_t i = 0; i < 768; ++i) p[i] = std::uint8_t(i * 7);
    return p;
}

std::string outcome(const smk::Status& s) { return s ? "ok" : s.error().display(); }

}  // namespace

TEST(SmkPalette, Chunks) {
    ByteVec all_set, short_set;
    for (int i = 0; i < 256; ++i) all_set.insert(all_set.end(), {std::uint8_t(i % 64), 63, std::uint8_t(i / 4)});
    short_set.assign(all_set.begin(), all_set.end() - 3);
    struct Case {
        const char* name;
        ByteVec chunk;
        const char* text;
        // Entries checked afterwards: index, then the expected colour (old entry when `old_from` >= 0).
        int index;
        int old_from;
        std::array<std::uint8_t, 3> colour;
    };
    const Case cases[] = {
        {"empty", {}, "invalid data: palette incomplete", 0, 0, {}},
        {"256 sets", all_set, "ok", 255, -1, {255, 255, 255}},
        {"255 sets and nothing more", short_set, "invalid data: palette incomplete", 254, -1, {251, 255, 255}},
        {"two keeps", {0xFF, 0xFF}, "ok", 200, 200, {}},
        {"a third keep is not read", {0xFF, 0xFF, 0xFF}, "ok", 255, 255, {}},
        {"keep past the end", {0x85, 0xFF, 0xFF}, "invalid data: palette skip overflow", 5, 5, {}},
        {"copy over its own source", {0x85, 0x41, 5, 0xFF, 0xF7}, "invalid data: palette copy overlaps destination",
         0, 0, {}},
        {"copy onto itself", {0x85, 0x41, 6, 0xFF, 0xF7}, "ok", 7, 7, {}},
        {"copy from below", {0x85, 0x41, 1, 0xFF, 0xF7}, "ok", 7, 2, {}},
        {"copy source past 256", {0x85, 0x41, 255}, "invalid data: palette copy overflow", 0, 0, {}},
        {"copy destination past 256", {0xFF, 0xFE, 0x41, 0}, "invalid data: palette copy overflow", 0, 0, {}},
        {"copy without a source", {0x40}, "invalid data: palette copy: missing src byte", 0, 0, {}},
        {"set without its bytes", {0x01, 0x02}, "invalid data: palette set: not enough bytes", 0, 0, {}},
        {"white", {63, 63, 63, 0xFF, 0xFE}, "ok", 0, -1, {255, 255, 255}},
        {"widening", {48, 11, 16, 0xFF, 0xFE}, "ok", 0, -1, {195, 44, 65}},
        {"green above 63", {1, 64, 0}, "invalid data: palette index exceeds 0x3F", 0, -1, {4, 7, 14}},
        {"blue above 63", {1, 2, 64}, "invalid data: palette index exceeds 0x3F", 0, -1, {4, 8, 14}},
    };
    for (const auto& c : cases) {
        const Palette old = numbered();
        Palette p = old;
        EXPECT_EQ(outcome(smk::decode_palette(p, c.chunk)), c.text) << c.name;
        std::array<std::uint8_t, 3> want = c.colour;
        if (c.old_from >= 0) std::copy(&old[3 * c.old_from], &old[3 * c.old_from + 3], want.begin());
        EXPECT_EQ(p[3 * c.index], want[0]) << c.name;
        EXPECT_EQ(p[3 * c.index + 1], want[1]) << c.name;
        EXPECT_EQ(p[3 * c.index + 2], want[2]) << c.name;
    }
}

TEST(SmkPalette, EncoderChunksDecodeToTheirPalettes) {
    // Keep, copy and set entries mixed; a copy reads the palette as it was before the chunk.
    std::array<std::uint8_t, 768> old6{}, new6{};
    for (std::size_t i = 0; i < 768; ++i) old6[i] = std::uint8_t((i * 13) % 64);
    new6 = old6;
    std::copy(&old6[3 * 10], &old6[3 * 40], &new6[3 * 100]);
    std::copy(&old6[3 * 150], &old6[3 * 160], &new6[3 * 5]);
    for (std::size_t i = 600; i < 700; ++i) new6[i] = std::uint8_t((i * 5) % 64);
    const ByteVec chunk = encode_smacker_palette(old6, new6);
    EXPECT_EQ(chunk.size() % 4, 0u);
    EXPECT_EQ(chunk[0] * 4u, chunk.size());
    Palette p = widen_smacker_palette(old6);
    ASSERT_TRUE(smk::decode_palette(p, std::span(chunk).subspan(1)));
    EXPECT_EQ(p, widen_smacker_palette(new6));
}

namespace {

struct Trees {
    std::array<std::map<std::uint32_t, std::uint64_t>, 4> counts;  // map, colours, full, type
};

// The four trees as a header carries them, built back by the decoder's own builder.
smk::VideoTrees build(const std::array<std::optional<SmkTree16Encoder>, 4>& enc) {
    SmkBitWriter w;
    for (auto& e : enc) e->write(w);
    smk::BitReader r(w.bytes);
    smk::VideoTrees t;
    t.mono_map = smk::HuffTree16::build(r, enc[0]->alloc_size()).value();
    t.mono_colours = smk::HuffTree16::build(r, enc[1]->alloc_size()).value();
    t.full = smk::HuffTree16::build(r, enc[2]->alloc_size()).value();
    t.type = smk::HuffTree16::build(r, enc[3]->alloc_size()).value();
    return t;
}

std::array<std::optional<SmkTree16Encoder>, 4> encoders(const Trees& t) {
    std::array<std::optional<SmkTree16Encoder>, 4> e;
    for (std::size_t i = 0; i < 4; ++i) e[i].emplace(t.counts[i]);
    return e;
}

}  // namespace

TEST(SmkVideo, MonoBlock) {
    Trees t;
    t.counts[0] = {{0x0001, 1}};
    t.counts[1] = {{0x1234, 1}};
    t.counts[3] = {{0x0000, 1}};  // mono, run of one
    auto enc = encoders(t);
    smk::VideoTrees trees = build(enc);
    SmkBitWriter chunk;
    enc[3]->put(chunk, 0);
    enc[1]->put(chunk, 0x1234);
    enc[0]->put(chunk, 0x0001);
    ByteVec image(16, 0xEE);
    ASSERT_TRUE(smk::decode_video(trees, image, 4, 4, '4', chunk.bytes));
    EXPECT_EQ(image[0], 0x12);
    for (std::size_t i = 1; i < 16; ++i) EXPECT_EQ(image[i], 0x34) << i;
}

TEST(SmkVideo, LongRunStopsAtTheLastRowAndCutChunksKeepTheirBlocks) {
    Trees t;
    const std::uint32_t solid_128 = 3 | (59u << 2) | (0x77u << 8);
    const std::uint32_t solid_1 = 3 | (0u << 2) | (0x55u << 8);
    const std::uint32_t void_2048 = 2 | (63u << 2);
    t.counts[3] = {{solid_128, 1}, {solid_1, 1}, {void_2048, 1}};
    auto enc = encoders(t);
    smk::VideoTrees trees = build(enc);
    {
        SmkBitWriter chunk;
        enc[3]->put(chunk, solid_128);
        enc[3]->put(chunk, solid_1);  // never read: the image ends within the first run
        ByteVec image(16 * 16, 0);
        ASSERT_TRUE(smk::decode_video(trees, image, 16, 16, '2', chunk.bytes));
        EXPECT_EQ(image, ByteVec(256, 0x77));
    }
    {
        SmkBitWriter chunk;
        enc[3]->put(chunk, void_2048);
        ByteVec image(16 * 16);
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i);
        const ByteVec before = image;
        ASSERT_TRUE(smk::decode_video(trees, image, 16, 16, '4', chunk.bytes));
        EXPECT_EQ(image, before);
    }
    {
        // Runs of one block only: the chunk's byte holds at most eight of the
        // sixteen blocks, so the bits run out with the first ones painted.
        Trees one;
        const std::uint32_t other_1 = 3 | (0x66u << 8);
        one.counts[3] = {{solid_1, 1}, {other_1, 1}};
        auto e = encoders(one);
        smk::VideoTrees short_trees = build(e);
        SmkBitWriter chunk;
        e[3]->put(chunk, solid_1);
        ByteVec image(64 * 4, 0);
        auto cut = smk::decode_video(short_trees, image, 64, 4, '4', chunk.bytes);
        ASSERT_FALSE(cut);
        EXPECT_EQ(cut.error().kind(), smk::Error::Kind::BitstreamExhausted);
        EXPECT_EQ(image[0], 0x55);
        EXPECT_EQ(image[3 * 64 + 3], 0x55);
        EXPECT_EQ(image[63], 0);
    }
}

TEST(SmkVideo, FullBlockBitsByVersion) {
    // Version 4 reads one or two bits after a full block's type: 1 double, 01 half, 00 full.
    Trees t;
    t.counts[2] = {{0xBBAA, 1}, {0xDDCC, 1}};
    t.counts[3] = {{1, 1}};
    auto enc = encoders(t);
    struct Case {
        char version;
        std::vector<std::uint32_t> bits;
        int lookups;
        std::array<std::uint8_t, 16> want;
    };
    const Case cases[] = {
        {'4', {1}, 2, {0xAA, 0xAA, 0xBB, 0xBB, 0xAA, 0xAA, 0xBB, 0xBB, 0xCC, 0xCC, 0xDD, 0xDD, 0xCC, 0xCC, 0xDD, 0xDD}},
        {'4', {0, 1}, 4, {0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB}},
        {'4', {0, 0}, 8, {0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB}},
        {'2', {}, 8, {0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB}},
    };
    for (const auto& c : cases) {
        smk::VideoTrees trees = build(enc);
        SmkBitWriter chunk;
        enc[3]->put(chunk, 1);
        for (auto b : c.bits) chunk.bit(b);
        for (int i = 0; i < c.lookups; ++i) enc[2]->put(chunk, i % 2 == 0 ? 0xBBAA : 0xDDCC);
        ByteVec image(16, 0);
        ASSERT_TRUE(smk::decode_video(trees, image, 4, 4, c.version, chunk.bytes));
        EXPECT_TRUE(std::equal(c.want.begin(), c.want.end(), image.begin())) << c.version << " " << c.lookups;
    }
}
