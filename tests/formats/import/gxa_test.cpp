// labels: media
#include "formats/import/gxa.hpp"

#include <gtest/gtest.h>

#include "fixtures/gxa_writer.hpp"
#include "fixtures/lzhuf_writer.hpp"

using namespace kelva_fixtures;
using olvex::import::gxa::decode_rle;
using olvex::import::gxa::parse_gxa;

namespace {

ByteVec test_palette() {
    ByteVec p(768);
    for (std::size_t i = 0; i < 256; ++i) {
        p[3 * i] = std::uint8_t(i % 64);
        p[3 * i + 1] = std::uint8_t((i * 7) % 64);
        p[3 * i + 2] = std::uint8_t(63 - i % 64);
    }
    return p;
}

std::string failure(const ByteVec& bytes) {
    auto r = parse_gxa(bytes);
    return r ? std::string("ok") : r.error().display();
}

ByteVec pattern(std::size_t n, unsigned seed) {
    ByteVec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t((i / 5 + seed) % 7 == 0 ? 0 : (i * seed / 3) % 251);
    return v;
}

}  // namespace

TEST(GxaReader, DecodesEveryCompressionToIndicesAndRgba) {
    const ByteVec palette = test_palette();
    const ByteVec raw = pattern(6 * 4, 3), rle = pattern(7 * 3, 5), lz = pattern(9 * 9, 11);
    auto bytes = write_gxa_image("PAPER", palette,
                                 {gxa_packed_frame(6, 4, 0, raw), gxa_packed_frame(7, 3, 1, rle),
                                  gxa_packed_frame(9, 9, 2, lz)});
    auto image = parse_gxa(bytes);
    ASSERT_TRUE(image) << image.error().display();
    EXPECT_EQ(image->name, "PAPER");
    EXPECT_EQ(image->frame_count, 3);
    ASSERT_EQ(image->frames.size(), 3u);
    EXPECT_EQ(image->frames[0].indices, raw);
    EXPECT_EQ(image->frames[1].indices, rle);
    EXPECT_EQ(image->frames[2].indices, lz);
    EXPECT_EQ(image->frames[2].width, 9);
    EXPECT_EQ(image->frames[1].height, 3);
    const auto& f = image->frames[0];
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::uint8_t idx = raw[i];
        const std::uint8_t want[4] = {std::uint8_t(idx ? palette[3 * idx] << 2 : 0),
                                      std::uint8_t(idx ? palette[3 * idx + 1] << 2 : 0),
                                      std::uint8_t(idx ? palette[3 * idx + 2] << 2 : 0), std::uint8_t(idx ? 255 : 0)};
        for (int c = 0; c < 4; ++c) ASSERT_EQ(f.rgba[4 * i + c], want[c]) << i;
    }
}

TEST(GxaReader, PaletteExpansionAndTransparentZero) {
    ByteVec palette(768, 0);
    palette[0] = 63;  // entry 0 is not black, index 0 is still transparent
    palette[3] = 63;
    palette[4] = 64;  // a stored 64 becomes 0
    palette[5] = 1;
    auto image = parse_gxa(write_gxa_image("X", palette, {gxa_packed_frame(2, 1, 0, {0, 1})}));
    ASSERT_TRUE(image);
    const auto& f = image->frames[0];
    EXPECT_EQ(f.palette[0], 252);
    EXPECT_EQ(f.palette[3], 252);
    EXPECT_EQ(f.palette[4], 0);
    EXPECT_EQ(f.palette[5], 4);
    EXPECT_EQ(f.indices, (ByteVec{0, 1}));
    EXPECT_EQ(f.rgba, (ByteVec{0, 0, 0, 0, 252, 0, 4, 255}));
}

TEST(GxaReader, Names) {
    auto name_of = [](const std::string& field) {
        ByteVec bmhd = gxa_bmhd(field, 1);
        auto r = parse_gxa(write_gxa({{"BMHD", bmhd}, {"BPAL", ByteVec(768)}, {"BBMP", gxa_frame({1, 1, 0, {1}})}}));
        return r ? r->name : r.error().display();
    };
    EXPECT_EQ(name_of("PAPER"), "PAPER");
    EXPECT_EQ(name_of("ABCDEFGHIJKLMNOPQRSTUV"), "ABCDEFGHIJKLMNOPQRSTUV");
    EXPECT_EQ(name_of("AB\xFF"), "AB\xEF\xBF\xBD");
}

TEST(GxaReader, ChainRules) {
    const ByteVec pal(768, 1);
    const ByteVec one = gxa_frame({1, 1, 0, {5}});
    // Later BBMP replaces the frames; a BPAL between them gives the new palette.
    ByteVec pal2(768, 2);
    auto twice = parse_gxa(write_gxa({{"BMHD", gxa_bmhd("A", 1)}, {"BPAL", pal}, {"BBMP", one}, {"BPAL", pal2},
                                      {"BBMP", gxa_frame({2, 1, 0, {7, 8}})}}));
    ASSERT_TRUE(twice);
    ASSERT_EQ(twice->frames.size(), 1u);
    EXPECT_EQ(twice->frames[0].indices, (ByteVec{7, 8}));
    EXPECT_EQ(twice->frames[0].palette[0], 8);

    // Unknown sections are skipped; a BBMP running past the end is read to the end of the file.
    auto cut = write_gxa({{"BMHD", gxa_bmhd("A", 1)}, {"BXYZ", {1, 2, 3}}, {"BPAL", pal},
                          {"BBMP", one, 1000}}, false);
    auto r = parse_gxa(cut);
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(r->frames[0].indices, (ByteVec{5}));
    // Bytes after the last frame are ignored.
    ByteVec extra = one;
    extra.insert(extra.end(), {9, 9, 9});
    EXPECT_EQ(failure(write_gxa({{"BMHD", gxa_bmhd("A", 1)}, {"BPAL", pal}, {"BBMP", extra}})), "ok");
}

TEST(GxaReader, Failures) {
    const ByteVec pal(768, 0);
    const ByteVec one = gxa_frame({1, 1, 0, {5}});
    auto img = [&](const ByteVec& bbmp, std::int16_t count = 1) {
        return write_gxa({{"BMHD", gxa_bmhd("A", count)}, {"BPAL", pal}, {"BBMP", bbmp}});
    };
    ByteVec frame_w8000 = gxa_frame({std::int16_t(-32768), 5, 0, {}});
    ByteVec lz_header = gxa_frame({1, 1, 2, {}});
    lz_header.resize(22);
    ByteVec rle_header = gxa_frame({1, 1, 1, {}});
    rle_header.resize(20);
    ByteVec rle_long = gxa_frame({2, 2, 1, {0x83, 7}});
    rle_long[18] = 50;
    ByteVec lz_long = gxa_frame({2, 2, 2, {0}});
    lz_long[18] = 50;
    ByteVec raw_short = gxa_frame({2, 2, 0, {1, 2, 3}});
    struct Case {
        const char* name;
        ByteVec bytes;
        std::string display;
    };
    const Case cases[] = {
        {"empty file", {}, "Parse error: GXA contains no decoded frames"},
        {"END only", write_gxa({}), "Parse error: GXA contains no decoded frames"},
        {"ends inside a tag", {'B', 'M'}, "Parse error: GXA contains no decoded frames"},
        {"length missing", {'B', 'M', 'H', 'D', 0, 0}, "Parse error: GXA read_u32 out of bounds at offset 4"},
        {"skipped tag too long", write_gxa({{"ABCD", {1}, 9}}, false),
         "Parse error: GXA section out of bounds at offset 8 with length 9"},
        {"BPAL past end", write_gxa({{"BPAL", ByteVec(768), 800}}, false),
         "Parse error: GXA section out of bounds at offset 8 with length 800"},
        {"BMHD small", write_gxa({{"BMHD", ByteVec(33)}}), "Parse error: GXA BMHD too small: 33 bytes (need >= 34)"},
        {"negative count", write_gxa({{"BMHD", gxa_bmhd("A", -1)}}), "Parse error: GXA BMHD negative frame count: -1"},
        {"BPAL 100", write_gxa({{"BPAL", ByteVec(100)}}), "Parse error: GXA BPAL too small: 100 bytes (need >= 768)"},
        {"count 0", img(one, 0), "Parse error: GXA BBMP encountered before BMHD with valid frame count"},
        {"no palette", write_gxa({{"BMHD", gxa_bmhd("A", 1)}, {"BBMP", one}}),
         "Parse error: GXA BBMP encountered before BPAL palette"},
        {"second frame missing", img(one, 2), "Parse error: GXA BBMP frame 1 header out of bounds"},
        {"width 0", img(gxa_frame({0, 5, 0, {}})), "Parse error: GXA BBMP invalid dimensions for frame 0: 0x5"},
        {"width 0x8000", img(frame_w8000), "Parse error: GXA BBMP invalid dimensions for frame 0: -32768x5"},
        {"raw short", img(raw_short), "Parse error: GXA BBMP frame 0 raw payload out of bounds"},
        {"RLE header", img(rle_header), "Parse error: GXA BBMP frame 0 RLE header out of bounds"},
        {"RLE payload", img(rle_long), "Parse error: GXA BBMP frame 0 RLE payload out of bounds"},
        {"LZHUF header", img(lz_header), "Parse error: GXA BBMP frame 0 LZHUF header out of bounds"},
        {"LZHUF payload", img(lz_long), "Parse error: GXA BBMP frame 0 LZHUF payload out of bounds"},
        {"LZHUF short input", img(gxa_frame({64, 64, 2, {0x12}})),
         "Parse error: GXA LZHUF decompression failed: failed to fill whole buffer"},
        {"compression 3", img(gxa_frame({1, 1, 3, {}})), "Parse error: GXA BBMP frame 0 unsupported compression type 3"},
        {"compression -1", img(gxa_frame({1, 1, -1, {}})), "Parse error: GXA BBMP frame 0 unsupported compression type -1"},
        {"RLE truncated", img(gxa_frame({4, 1, 1, {0x81, 7}})), "Parse error: GXA RLE compressed stream truncated"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.bytes), c.display) << c.name;
}

TEST(GxaReader, FirstFailureInFrameOrderWins) {
    const ByteVec pal(768, 0);
    const ByteVec ok = gxa_frame(gxa_packed_frame(8, 8, 2, ByteVec(64, 3)));
    const ByteVec bad_lz = gxa_frame({8, 8, 2, {0x12}});
    const ByteVec bad_rle = gxa_frame({4, 1, 1, {0x81, 7}});
    auto img = [&](std::initializer_list<ByteVec> frames, std::int16_t count) {
        ByteVec bbmp;
        for (const auto& f : frames) bbmp.insert(bbmp.end(), f.begin(), f.end());
        return failure(write_gxa({{"BMHD", gxa_bmhd("A", count)}, {"BPAL", pal}, {"BBMP", bbmp}}));
    };
    // A decoding failure of frame 1 comes before the missing header of frame 3.
    EXPECT_EQ(img({ok, bad_lz, ok}, 4), "Parse error: GXA LZHUF decompression failed: failed to fill whole buffer");
    EXPECT_EQ(img({ok, bad_rle, bad_lz}, 3), "Parse error: GXA RLE compressed stream truncated");
    EXPECT_EQ(img({ok, ok, ok}, 4), "Parse error: GXA BBMP frame 3 header out of bounds");
    EXPECT_EQ(img({ok, ok, ok}, 3), "ok");
}

TEST(GxaReader, LargeFrameFromTinyFileDoesNotAllocateItsSize) {
    // A 32767 × 32767 LZHUF frame in a few bytes must fail on its input, not on memory.
    const ByteVec pal(768, 0);
    auto bytes = write_gxa({{"BMHD", gxa_bmhd("A", 1)}, {"BPAL", pal}, {"BBMP", gxa_frame({32767, 32767, 2, {1, 2, 3}})}});
    EXPECT_EQ(failure(bytes), "Parse error: GXA LZHUF decompression failed: failed to fill whole buffer");
    auto rle = write_gxa({{"BMHD", gxa_bmhd("A", 1)}, {"BPAL", pal}, {"BBMP", gxa_frame({32767, 32767, 1, {0xFF, 1}})}});
    EXPECT_EQ(failure(rle), "Parse error: GXA RLE compressed stream truncated");
}

TEST(GxaRle, Cases) {
    struct Case {
        const char* name;
        ByteVec packed;
        std::size_t target;
        std::string result;  // bytes as text, or the error message
    };
    auto text = [](const ByteVec& v) { return std::string(v.begin(), v.end()); };
    const Case cases[] = {
        {"repeat", {0x83, 7}, 4, text({7, 7, 7, 7})},
        {"repeat cut at N", {0x85, 7, 0x00, 9}, 4, text({7, 7, 7, 7})},
        {"literal", {0x02, 1, 2, 3}, 3, text({1, 2, 3})},
        {"literal cut at N", {0x02, 1, 2, 3}, 2, text({1, 2})},
        {"literal run longer than input", {0x05, 1, 2, 3}, 3, "GXA RLE literal run exceeds compressed stream"},
        {"repeat without value", {0x83}, 4, "GXA RLE repeat run missing value byte"},
        {"truncated", {0x81, 7}, 4, "GXA RLE compressed stream truncated"},
        {"mixed", {0x80, 1, 0x01, 2, 3, 0xFF, 4}, 131, text([] {
             ByteVec v{1, 2, 3};
             v.insert(v.end(), 128, 4);
             return v;
         }())},
    };
    for (const auto& c : cases) {
        auto r = decode_rle(c.packed, c.target);
        EXPECT_EQ(r ? text(*r) : r.error().message(), c.result) << c.name;
    }
    // A repeat run consumes exactly two packed bytes even when cut.
    auto two = decode_rle(ByteVec{0x85, 7, 0x00, 9}, 5);
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, (ByteVec{7, 7, 7, 7, 7}));
}
