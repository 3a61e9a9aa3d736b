// labels: media
#include "formats/import/lbm.hpp"

#include <gtest/gtest.h>

#include "fixtures/lbm_writer.hpp"
#include "fixtures/pcx_writer.hpp"

using namespace kelva_fixtures;
using namespace olvex::import::lbm;

namespace {

ByteVec pixels_of(std::size_t n) {
    ByteVec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t((i * 37 + i / 7) % 256);
    return v;
}

ByteVec grey_palette(std::size_t entries) {
    ByteVec p;
    for (std::size_t i = 0; i < entries; ++i) p.insert(p.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)});
    return p;
}

std::string lbm_failure(const ByteVec& b) {
    auto r = parse_lbm(b);
    return r ? std::string("ok") : r.error().message();
}
std::string pcx_failure(const ByteVec& b) {
    auto r = parse_pcx(b);
    return r ? std::string("ok") : r.error().message();
}

}  // namespace

TEST(PixelCount, Limits) {
    EXPECT_EQ(*image_pixel_count(4096, 4096), 16777216u);
    EXPECT_EQ(*image_pixel_count(1, 1), 1u);
    for (auto [w, h] : {std::pair{4097, 4096}, {0, 10}, {10, 0}, {65535, 65535}})
        EXPECT_EQ(image_pixel_count(std::uint16_t(w), std::uint16_t(h)).error().display(),
                  "Parse error: Image dimensions must contain 1..16777216 pixels");
}

TEST(LbmReader, ReadsRawAndByteRun1WithOddWidth) {
    for (std::uint8_t compression : {0, 1}) {
        const ByteVec pixels = pixels_of(5 * 4);
        auto image = parse_lbm(write_lbm_image(5, 4, pixels, grey_palette(256), compression));
        ASSERT_TRUE(image) << image.error().display();
        EXPECT_EQ(image->width, 5);
        EXPECT_EQ(image->height, 4);
        EXPECT_EQ(image->pixels, pixels);  // the pad byte of each 6-byte row is dropped
        EXPECT_EQ(image->compression, compression);
        EXPECT_FALSE(image->transparent_index);
        EXPECT_EQ(image->palette[3 * 10 + 1], 245);
        ASSERT_EQ(image->chunks.size(), 3u);
        EXPECT_EQ(std::string(image->chunks[2].tag.begin(), image->chunks[2].tag.end()), "BODY");
    }
}

TEST(LbmReader, ShortColourMapTransparencyAndControl128) {
    // CMAP of 48 bytes: entries 16..255 stay black. Masking 2 gives a transparent index.
    // Control 128 inside a row is skipped; trailing 128s after the last row are accepted.
    ByteVec body{0x01, 9, 8, 128, 0xFF, 7, 128, 128};
    auto image = parse_lbm(write_lbm({{"BMHD", lbm_bmhd(4, 1, 1, 2, 200)}, {"CMAP", grey_palette(16)}, {"BODY", body},
                                      {"ANNO", {1, 2, 3}}, {"ANNO", {4}}}));
    ASSERT_TRUE(image) << image.error().display();
    EXPECT_EQ(image->pixels, (ByteVec{9, 8, 7, 7}));
    EXPECT_EQ(*image->transparent_index, 200);
    EXPECT_EQ(image->palette[3 * 15], 15);
    EXPECT_EQ(image->palette[3 * 16 + 1], 0);
    EXPECT_EQ(image->chunks.size(), 5u);  // two chunks of another tag are both listed
}

TEST(LbmReader, Failures) {
    const ByteVec bmhd = lbm_bmhd(4, 1, 1);
    const ByteVec cmap = grey_palette(4);
    auto with_body = [&](const ByteVec& body, const ByteVec& header) {
        return write_lbm({{"BMHD", header}, {"CMAP", cmap}, {"BODY", body}});
    };
    ByteVec size_off = with_body({0x03, 1, 2, 3, 4}, bmhd);
    size_off.push_back(0);
    ByteVec no_pad = write_lbm({{"BMHD", bmhd}, {"CMAP", cmap}, {"BODY", {0x03, 1, 2, 3, 4}}, {"ANNO", {1}, false}});
    ByteVec cut_header = write_lbm({{"BMHD", bmhd}});
    cut_header.insert(cut_header.end(), {'A', 'B'});
    cut_header[7] += 2;
    ByteVec cut_chunk = write_lbm({{"BMHD", bmhd}});
    cut_chunk.insert(cut_chunk.end(), {'A', 'B', 'C', 'D', 0, 0, 0, 9, 1});
    cut_chunk[7] += 9;
    ByteVec bmhd_19(bmhd.begin(), bmhd.end() - 1);
    struct Case {
        const char* name;
        ByteVec bytes;
        const char* message;
    };
    const Case cases[] = {
        {"not IFF", ByteVec(20, 0), "LBM: expected IFF PBM FORM"},
        {"size mismatch", size_off, "LBM: FORM size does not match file"},
        {"chunk header cut", cut_header, "LBM: truncated chunk header"},
        {"chunk cut", cut_chunk, "LBM: truncated chunk"},
        {"odd last chunk without pad", no_pad, "LBM: missing chunk padding"},
        {"no BMHD", write_lbm({{"CMAP", cmap}}), "LBM: missing BMHD"},
        {"two BMHD", write_lbm({{"BMHD", bmhd}, {"BMHD", bmhd}}), "LBM: duplicate bitmap chunk"},
        {"BMHD 19 bytes", with_body({}, bmhd_19), "LBM: unsupported or truncated bitmap header"},
        {"masking 1", with_body({}, lbm_bmhd(4, 1, 1, 1)), "LBM: unsupported or truncated bitmap header"},
        {"compression 2", with_body({}, lbm_bmhd(4, 1, 2)), "LBM: unsupported or truncated bitmap header"},
        {"7 planes", with_body({}, lbm_bmhd(4, 1, 1, 0, 0, 7)), "LBM: unsupported or truncated bitmap header"},
        {"zero width", with_body({}, lbm_bmhd(0, 1, 1)), "Image dimensions must contain 1..16777216 pixels"},
        {"transparent 300", with_body({}, lbm_bmhd(4, 1, 1, 2, 300)), "LBM: invalid transparent index"},
        {"no CMAP", write_lbm({{"BMHD", bmhd}, {"BODY", {}}}), "LBM: missing CMAP"},
        {"CMAP 4 bytes", write_lbm({{"BMHD", bmhd}, {"CMAP", {1, 2, 3, 4}}}), "LBM: invalid color map"},
        {"CMAP 771 bytes", write_lbm({{"BMHD", bmhd}, {"CMAP", ByteVec(771)}}), "LBM: invalid color map"},
        {"no BODY", write_lbm({{"BMHD", bmhd}, {"CMAP", cmap}}), "LBM: missing BODY"},
        {"two BODY", write_lbm({{"BMHD", bmhd}, {"CMAP", cmap}, {"BODY", {}}, {"BODY", {}}}), "LBM: duplicate bitmap chunk"},
        {"literal crosses row", with_body({0x04, 1, 2, 3, 4, 5}, bmhd), "LBM: ByteRun1 crosses row boundary"},
        {"repeat crosses row", with_body({0xFB, 1}, bmhd), "LBM: ByteRun1 crosses row boundary"},
        {"literal cut", with_body({0x03, 1, 2}, bmhd), "LBM: truncated literal run"},
        {"repeat cut", with_body({0x01, 1, 2, 0xFF}, bmhd), "LBM: truncated repeat run"},
        {"body short", with_body({0x01, 1, 2}, bmhd), "LBM: truncated BODY"},
        {"raw body short", with_body({1, 2, 3}, lbm_bmhd(4, 1, 0)), "LBM: truncated BODY"},
        {"raw trailing 128", with_body({1, 2, 3, 4, 128, 0}, lbm_bmhd(4, 1, 0)), "LBM: trailing BODY data"},
        {"rle trailing data", with_body({0x03, 1, 2, 3, 4, 128, 5}, bmhd), "LBM: trailing BODY data"},
    };
    for (const auto& c : cases) EXPECT_EQ(lbm_failure(c.bytes), c.message) << c.name;
}

TEST(PcxReader, ReadsRawAndRunLength) {
    const ByteVec palette = grey_palette(256);
    for (std::uint8_t encoding : {0, 1}) {
        const ByteVec pixels = pixels_of(7 * 3);
        auto image = parse_pcx(write_pcx_image(7, 3, pixels, palette, encoding));
        ASSERT_TRUE(image) << image.error().display();
        EXPECT_EQ(image->width, 7);
        EXPECT_EQ(image->height, 3);
        EXPECT_EQ(image->bytes_per_line, 8);
        EXPECT_EQ(image->pixels, pixels);
        EXPECT_EQ(image->encoding, encoding);
        EXPECT_EQ(image->version, 5);
        EXPECT_EQ(std::vector<std::uint8_t>(image->palette.begin(), image->palette.end()), palette);
    }
    // Under encoding 0 a byte of 200 is one pixel.
    PcxFields raw;
    raw.x_max = 1;
    raw.bytes_per_line = 2;
    raw.encoding = 0;
    auto one = parse_pcx(write_pcx(raw, {200, 3}, palette));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->pixels, (ByteVec{200, 3}));
}

TEST(PcxReader, Failures) {
    const ByteVec pal(768, 0);
    auto layout = [](std::uint16_t x_min, std::uint16_t x_max, std::uint16_t bpl) {
        PcxFields s;
        s.x_min = x_min;
        s.x_max = x_max;
        s.bytes_per_line = bpl;
        return s;
    };
    const PcxFields two = layout(0, 1, 2);
    PcxFields bits4 = two;
    bits4.bits = 4;
    PcxFields planes3 = two;
    planes3.planes = 3;
    PcxFields enc2 = two;
    enc2.encoding = 2;
    PcxFields ybad = two;
    ybad.y_min = 5;
    ybad.y_max = 4;
    PcxFields big = layout(0, 65534, 65535);
    big.y_max = 300;
    ByteVec bad_marker = write_pcx(two, {1, 2}, pal);
    bad_marker[bad_marker.size() - 769] = 11;
    ByteVec short_file = write_pcx(two, {}, pal);
    short_file.pop_back();
    ByteVec bad_maker = write_pcx(two, {1, 2}, pal);
    bad_maker[0] = 11;
    struct Case {
        const char* name;
        ByteVec bytes;
        const char* message;
    };
    const Case cases[] = {
        {"896 bytes", short_file, "PCX: invalid signature or truncated file"},
        {"manufacturer", bad_maker, "PCX: invalid signature or truncated file"},
        {"4 bits", write_pcx(bits4, {1, 2}, pal), "PCX: expected raw or RLE 8-bit single-plane image"},
        {"3 planes", write_pcx(planes3, {1, 2}, pal), "PCX: expected raw or RLE 8-bit single-plane image"},
        {"encoding 2", write_pcx(enc2, {1, 2}, pal), "PCX: expected raw or RLE 8-bit single-plane image"},
        {"x max below min", write_pcx(layout(10, 9, 2), {1, 2}, pal), "PCX: invalid horizontal bounds"},
        {"width wraps to 0", write_pcx(layout(0, 65535, 2), {1, 2}, pal), "PCX: invalid horizontal bounds"},
        {"y max below min", write_pcx(ybad, {1, 2}, pal), "PCX: invalid vertical bounds"},
        {"too many pixels", write_pcx(big, {}, pal), "Image dimensions must contain 1..16777216 pixels"},
        {"stride below width", write_pcx(layout(0, 3, 2), {1, 2}, pal), "PCX: scanline stride smaller than width"},
        {"marker", bad_marker, "PCX: missing 256-color palette marker"},
        {"run without value", write_pcx(two, {0xC2}, pal), "PCX: truncated RLE run"},
        {"run count 0", write_pcx(two, {0xC0, 5, 1, 2}, pal), "PCX: invalid run across scanline boundary"},
        {"run past line", write_pcx(two, {0xC3, 5}, pal), "PCX: invalid run across scanline boundary"},
        {"scanline short", write_pcx(two, {1}, pal), "PCX: truncated scanline"},
        {"trailing data", write_pcx(two, {1, 2, 3}, pal), "PCX: trailing image data before palette"},
    };
    for (const auto& c : cases) EXPECT_EQ(pcx_failure(c.bytes), c.message) << c.name;
}
