// labels: media tool
// The TrueType font made from a bitmap font: the conversion's rules, then
// FreeType and fontTools reading the font back.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fixtures/fnt_writer.hpp"
#include "fixtures/tools.hpp"
#include "formats/import/fnt/fnt.hpp"
#include "formats/import/fnt/fnt_ttf.hpp"

using namespace kelva_fixtures;
using namespace olvex::import;

namespace {

// A font with varied glyph shapes, offsets and an absent glyph.
FntFields sample_layout() {
    FntFields s;
    s.name = "FONTNORM";
    s.pixel_size = 12;
    s.first_char = 32;
    FntGlyphFields space;
    space.width = 3;
    space.height = 1;
    space.pixels = {0, 0, 0};
    s.glyphs.push_back(space);
    for (int i = 1; i < 12; ++i) {
        FntGlyphFields g;
        g.width = std::uint16_t(2 + i % 5);
        g.height = std::uint16_t(3 + i % 7);
        g.x_offset = std::int16_t(i % 3 - 1);
        g.y_offset = std::int16_t(i % 4);
        for (std::size_t p = 0; p < std::size_t(g.width) * g.height; ++p)
            g.pixels.push_back(std::uint8_t((p * 7 + i) % 3 == 0 ? 0 : 1 + (p + i) % 5));
        s.glyphs.push_back(g);
    }
    s.glyphs[5].present = 0;  // absent: a blank glyph of its size
    s.palette = ByteVec(18, 20);
    return s;
}

fnt::FntFont sample_font() {
    auto f = fnt::parse_fnt(write_fnt(sample_layout()));
    EXPECT_TRUE(f) << f.error().display();
    return *f;
}

}  // namespace

TEST(FntToTtf, GlyphListAndSettings) {
    const auto font = sample_font();
    const auto glyphs = fnt::ttf_glyphs(font);
    ASSERT_EQ(glyphs.size(), 12u);
    EXPECT_EQ(glyphs[0].code, 32u);
    EXPECT_EQ(glyphs[9].code, 41u);
    EXPECT_EQ(glyphs[5].pixels, ByteVec(std::size_t(glyphs[5].width) * glyphs[5].height, 0));
    EXPECT_EQ(glyphs[3].pixels, font.glyphs[3].pixels);
    EXPECT_EQ(glyphs[4].x_offset, font.glyphs[4].x_offset);
    EXPECT_EQ(glyphs[4].y_offset, font.glyphs[4].y_offset);
    for (auto [size, want] : {std::pair{0, 1}, {1, 1}, {2, 2}, {12, 12}}) {
        auto f = font;
        f.header_word_44 = std::uint16_t(size);
        const auto s = fnt::ttf_settings(f, "Saltmere menu");
        EXPECT_EQ(s.pixel_size, want);
        EXPECT_EQ(s.units_per_pixel, 64);
        EXPECT_EQ(s.family_name, "Saltmere menu");
    }
}

TEST(FntToTtf, Failures) {
    auto font = sample_font();
    auto empty = font;
    empty.glyphs.clear();
    auto r = fnt::bitmap_font_to_ttf(empty, "Saltmere menu");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), olvex::OlvexError::Kind::Conversion);
    EXPECT_EQ(r.error().display(), "Conversion error: No mappable glyphs provided");
    auto big = font;
    big.header_word_44 = 300;  // 300 × 64 units is over the em limit
    EXPECT_EQ(fnt::bitmap_font_to_ttf(big, "x").error().message(), "em square of 19200 units is outside 16..16384");
    // The same input gives the same bytes.
    EXPECT_EQ(*fnt::bitmap_font_to_ttf(font, "A"), *fnt::bitmap_font_to_ttf(font, "A"));
}

TEST(FntToTtf, FreeTypeRendersTheBitmapsExactly) {
    const auto font = sample_font();
    auto ttf = fnt::bitmap_font_to_ttf(font, "Saltmere menu");
    ASSERT_TRUE(ttf) << ttf.error().display();
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(lib, ttf->data(), FT_Long(ttf->size()), 0, &face), 0);
    EXPECT_STREQ(face->family_name, "Saltmere menu");
    EXPECT_EQ(face->units_per_EM, 12 * 64);
    EXPECT_EQ(face->num_glyphs, 13);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 12), 0);
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const auto& g = font.glyphs[i];
        const FT_ULong code = 32 + i;
        ASSERT_NE(FT_Get_Char_Index(face, code), 0u) << code;
        ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO), 0);
        const FT_GlyphSlot slot = face->glyph;
        EXPECT_EQ(slot->advance.x, FT_Pos((g.width + 1) * 64)) << code;
        // Ink box of the bitmap glyph.
        int x0 = g.width, x1 = -1, y0 = g.height, y1 = -1;
        if (g.present != 0)
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x)
                    if (g.pixels[std::size_t(y) * g.width + x] != 0)
                        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        if (x1 < 0) {
            EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_HINTING), 0);
            EXPECT_EQ(face->glyph->outline.n_contours, 0) << code;
            continue;
        }
        ASSERT_EQ(int(slot->bitmap.width), x1 - x0 + 1) << code;
        ASSERT_EQ(int(slot->bitmap.rows), y1 - y0 + 1) << code;
        EXPECT_EQ(slot->bitmap_left, g.x_offset + x0) << code;
        EXPECT_EQ(slot->bitmap_top, 12 - g.y_offset - y0) << code;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const unsigned char* row = slot->bitmap.buffer + (y - y0) * slot->bitmap.pitch;
                const bool ink = (row[(x - x0) / 8] >> (7 - (x - x0) % 8)) & 1;
                EXPECT_EQ(ink, g.pixels[std::size_t(y) * g.width + x] != 0) << code << " at " << x << "," << y;
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

TEST(FntToTtf, FontToolsReadsEveryTable) {
    const auto py = fonttools_python();
    if (!py) GTEST_SKIP() << "outside checker 'fontTools' is not installed";
    const auto font = sample_font();
    auto ttf = fnt::bitmap_font_to_ttf(font, "Saltmere menu");
    ASSERT_TRUE(ttf);
    TempDir dir;
    write_file(dir / "font.ttf", std::string(ttf->begin(), ttf->end()));
    auto dump = run_command({*py, "-m", "fontTools.ttx", "-q", "-o", (dir / "font.ttx").string(), (dir / "font.ttf").string()});
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.err, "");
    // Metrics as fontTools reads them: advance and left side bearing per code, the family name.
    const std::string script = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
f.ensureDecompiled()
cmap = f.getBestCmap()
glyf = f['glyf']
print(f['name'].getDebugName(1), f['head'].unitsPerEm, f['maxp'].numGlyphs)
for code in sorted(cmap):
    name = cmap[code]
    g = glyf[name]
    adv, lsb = f['hmtx'][name]
    box = (g.xMin, g.yMin, g.xMax, g.yMax) if g.numberOfContours else ()
    print(code, adv, lsb, *box)
)";
    auto r = run_command({*py, "-c", script, (dir / "font.ttf").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want = "Saltmere menu 768 13\n";
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const auto& g = font.glyphs[i];
        int x0 = g.width, x1 = -1, y0 = g.height, y1 = -1;
        if (g.present != 0)
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x)
                    if (g.pixels[std::size_t(y) * g.width + x] != 0)
                        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        want += std::to_string(32 + i) + " " + std::to_string((g.width + 1) * 64);
        if (x1 < 0) {
            want += " 0\n";
            continue;
        }
        const int left = (g.x_offset + x0) * 64;
        want += " " + std::to_string(left) + " " + std::to_string(left) + " " +
                std::to_string((12 - g.y_offset - y1 - 1) * 64) + " " + std::to_string((g.x_offset + x1 + 1) * 64) +
                " " + std::to_string((12 - g.y_offset - y0) * 64) + "\n";
    }
    EXPECT_EQ(r.out, want);
}
