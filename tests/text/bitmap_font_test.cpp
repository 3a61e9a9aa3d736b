// labels: media
#include "text/bitmap_font.hpp"

#include <gtest/gtest.h>

#include "fixtures/fnt_writer.hpp"
#include "formats/import/fnt/fnt.hpp"

using namespace kelva_text::bitmap_font;
using kelva_fixtures::ByteVec;

namespace {

Glyph block(std::uint16_t w, std::uint16_t h, std::uint8_t index = 1) {
    return Glyph{true, w, h, {0, 0}, std::vector<std::uint8_t>(std::size_t(w) * h, index)};
}

// start 32 and 96 glyphs: space width 3, "!" width 2, "a" 5, "b" 6, the rest width 4.
Font ascii_font() {
    Font f;
    f.start = 32;
    f.line_height = 8;
    for (int c = 32; c < 128; ++c) f.glyphs.push_back(block(4, 1));
    f.glyphs[0] = block(3, 1);
    f.glyphs[1] = block(2, 1);
    f.glyphs['a' - 32] = block(5, 1);
    f.glyphs['b' - 32] = block(6, 1);
    f.glyphs['~' - 32].enabled = false;
    f.palette = {{0, 0, 0}, {63, 32, 0}, {10, 20, 30}};
    return f;
}

std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& buf, std::size_t width, std::size_t x, std::size_t y) {
    const std::size_t i = (y * width + x) * 4;
    return {buf[i], buf[i + 1], buf[i + 2], buf[i + 3]};
}

}  // namespace

TEST(BitmapFont, GlyphsAndAdvances) {
    const Font f = ascii_font();
    EXPECT_EQ(font_glyph(f, 31), nullptr);
    EXPECT_EQ(font_glyph(f, 128), nullptr);
    EXPECT_EQ(font_glyph(f, '~'), nullptr);
    EXPECT_EQ(font_glyph(f, 'a' + 256), font_glyph(f, 'a'));  // only the low 8 bits count
    EXPECT_EQ(char_advance(f, 31), 0u);
    EXPECT_EQ(char_advance(f, 128), 0u);
    EXPECT_EQ(char_advance(f, '~'), 0u);
    EXPECT_EQ(char_advance(f, ' '), 3u + 1 + 2);
    EXPECT_EQ(text_width(f, "ab"), 13u);
    EXPECT_EQ(text_width(f, "a~b\x7F"), 6u + 7 + 5);
    Font no_bang = f;
    no_bang.glyphs[1].enabled = false;
    EXPECT_EQ(char_advance(no_bang, ' '), 4u);
}

TEST(BitmapFont, PaletteColours) {
    const Font f = ascii_font();
    EXPECT_EQ(palette_color(f, 1), (Rgb{252, 128, 0}));
    EXPECT_EQ(palette_color(f, 3), (Rgb{0, 0, 0}));
    EXPECT_EQ(palette_color(f, 257), (Rgb{252, 128, 0}));
    Font wide = f;
    wide.palette[2] = {64, 65, 255};  // values beyond 6 bits wrap modulo 256
    EXPECT_EQ(palette_color(wide, 2), (Rgb{0, 4, 252}));
}

TEST(BitmapFont, WrapText) {
    Font f;
    f.start = 32;
    f.glyphs.assign(96, block(3, 1));
    f.glyphs[0] = block(3, 1);  // space advances 4 + 3 ("!" width 3) = 7
    f.glyphs[1] = block(3, 1);
    // aaa = 12, " bbb" = 7 + 12 = 19
    struct Case {
        const char* text;
        std::int32_t max;
        const char* wrapped;
    };
    const Case cases[] = {
        {"aaa bbb", 20, "aaa\nbbb"},   // 12 + 19 reaches 20
        {"aaa bbb", 32, "aaa bbb"},    // 31 < 32
        {"aaa bbb", 31, "aaa\nbbb"},   // exactly max_width wraps
        {"aaaaaaaa bb", 20, "\naaaaaaaa\nbb"},  // a first token of 32 starts with a break
        {"aaa bbb c", 20, "aaa\nbbb\nc"},  // after the break the line holds 19, " c" adds 11: 30
        {"", 20, ""},
        {" a", 20, " a"},
        {"a  b", 100, "a  b"},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_text(f, c.text, c.max), c.wrapped) << c.text << " / " << c.max;
    // The running width after a break counts the token's dropped space: 19 + " bbb" 19 = 38 ≥ 30.
    EXPECT_EQ(wrap_text(f, "aaaaa bbb bbb", 25), "aaaaa\nbbb\nbbb");
}

TEST(BitmapFont, DrawsTextShadowAndClipping) {
    Font f;
    f.start = 'A';
    f.glyphs = {Glyph{true, 2, 2, {0, 0}, {1, 2, 0, 1}}};
    f.palette = {{0, 0, 0}, {63, 32, 0}, {10, 20, 30}};
    const std::size_t w = 6, h = 4;
    std::vector<std::uint8_t> buf(w * h * 4, 0);
    draw_text(f, buf, w, "A", 1, 1, TextStyle{255, 140}, 1);
    // Text pixels on a transparent buffer take the palette colour exactly with alpha 255.
    EXPECT_EQ(pixel(buf, w, 1, 1), (std::array<std::uint8_t, 4>{252, 128, 0, 255}));
    EXPECT_EQ(pixel(buf, w, 2, 1), (std::array<std::uint8_t, 4>{40, 80, 120, 255}));
    EXPECT_EQ(pixel(buf, w, 2, 2), (std::array<std::uint8_t, 4>{252, 128, 0, 255}));
    // The shadow is black with alpha 140 where no text covers it; index 0 casts no shadow.
    EXPECT_EQ(pixel(buf, w, 3, 2), (std::array<std::uint8_t, 4>{0, 0, 0, 140}));
    EXPECT_EQ(pixel(buf, w, 3, 3), (std::array<std::uint8_t, 4>{0, 0, 0, 140}));
    EXPECT_EQ(pixel(buf, w, 2, 3), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));  // under the index-0 pixel
    EXPECT_EQ(pixel(buf, w, 1, 2), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));  // glyph's own index 0

    // At x = -1 the first column is clipped.
    std::vector<std::uint8_t> clip(w * h * 4, 0);
    draw_text(f, clip, w, "A", -1, 0, TextStyle{255, 0}, 1);
    EXPECT_EQ(pixel(clip, w, 0, 0), (std::array<std::uint8_t, 4>{40, 80, 120, 255}));
    EXPECT_EQ(pixel(clip, w, 0, 1), (std::array<std::uint8_t, 4>{252, 128, 0, 255}));
    EXPECT_EQ(pixel(clip, w, 5, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(BitmapFont, BlendingWorkedValues) {
    Font f;
    f.start = 'A';
    f.glyphs = {Glyph{true, 1, 1, {0, 0}, {1}}};
    f.palette = {{0, 0, 0}, {63, 0, 0}};
    struct Case {
        std::array<std::uint8_t, 4> before;
        std::uint8_t opacity;
        std::array<std::uint8_t, 4> after;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 255, {252, 0, 0, 255}},
        {{0, 0, 0, 0}, 140, {252, 0, 0, 140}},
        {{0, 0, 200, 255}, 128, {126, 0, 100, 255}},  // 252·0.50196 = 126.49 → 126; 200·0.49804 = 99.6 → 100
        {{10, 20, 30, 0}, 0, {10, 20, 30, 0}},       // out = 0 leaves the pixel
        {{0, 100, 0, 128}, 128, {168, 33, 0, 192}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> buf(c.before.begin(), c.before.end());
        draw_text(f, buf, 1, "A", 0, 0, TextStyle{c.opacity, 0}, 1);
        EXPECT_EQ(pixel(buf, 1, 0, 0), c.after) << int(c.opacity);
    }
}

TEST(BitmapFont, PenAdvancesAndDefaultShadow) {
    Font f;
    f.start = 'A';
    f.glyphs = {Glyph{true, 1, 1, {0, 0}, {1}}, Glyph{true, 2, 1, {0, 0}, {}}, Glyph{false, 1, 1, {0, 0}, {1}}};
    f.palette = {{0, 0, 0}, {1, 1, 1}};
    const std::size_t w = 10;
    std::vector<std::uint8_t> buf(w * 3 * 4, 0);
    // "B" has no pixels but advances 3; "C" is disabled and advances 0.
    draw_text_default(f, buf, w, "ABCA", 0, 0, TextStyle{255, 255});
    EXPECT_EQ(pixel(buf, w, 0, 0)[3], 255);
    EXPECT_EQ(pixel(buf, w, 5, 0), (std::array<std::uint8_t, 4>{4, 4, 4, 255}));
    EXPECT_EQ(pixel(buf, w, 6, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));  // shadow one pixel right and down
    EXPECT_EQ(pixel(buf, w, 4, 0)[3], 0);
}

TEST(BitmapFont, ParseTextStyle) {
    struct Case {
        const char* value;
        std::string result;
    };
    const Case cases[] = {
        {"0, 180", "180/140"},
        {" +7 ,+255 ", "255/199"},
        {"180", "font_sel: expected two values"},
        {"1,2,3", "font_sel: expected two values"},
        {"0, 300", "font_sel: 300 exceeds 255"},
        {"256, 300", "font_sel: 256 exceeds 255"},
        {"x, 1", "font_sel: invalid digit found in string"},
        {"1, x, 3", "font_sel: invalid digit found in string"},
        {", 1", "font_sel: cannot parse integer from empty string"},
        {"-1, 1", "font_sel: invalid digit found in string"},
        {"4294967296, 1", "font_sel: number too large to fit in target type"},
        {"+, 1", "font_sel: invalid digit found in string"},
        {"\xC2\xA0" "0,\xE3\x80\x80" "180\t", "180/140"},  // Unicode white space is trimmed too
    };
    for (const auto& c : cases) {
        auto r = parse_text_style("font_sel", c.value);
        std::string got;
        if (auto* s = std::get_if<TextStyle>(&r))
            got = std::to_string(s->text_opacity) + "/" + std::to_string(s->shadow_opacity);
        else
            got = std::get<std::string>(r);
        EXPECT_EQ(got, c.result) << c.value;
    }
}

TEST(BitmapFont, FromParsedFnt) {
    kelva_fixtures::FntFields layout;
    layout.pixel_size = 11;
    layout.first_char = 65;
    auto g = kelva_fixtures::fnt_block_glyph(2, 1, 3);
    g.x_offset = -2;
    g.y_offset = 4;
    kelva_fixtures::FntGlyphFields absent = kelva_fixtures::fnt_block_glyph(1, 1, 1);
    absent.present = 0;
    layout.glyphs = {g, absent};
    layout.palette = {1, 2, 3, 4, 5, 6};
    auto fnt = olvex::import::fnt::parse_fnt(kelva_fixtures::write_fnt(layout));
    ASSERT_TRUE(fnt);
    const Font f = font_from_fnt(*fnt);
    EXPECT_EQ(f.start, 65);
    EXPECT_EQ(f.line_height, 11);
    ASSERT_EQ(f.glyphs.size(), 2u);
    EXPECT_EQ(f.glyphs[0], (Glyph{true, 2, 1, {-2, 4}, {3, 3}}));
    EXPECT_FALSE(f.glyphs[1].enabled);
    EXPECT_EQ(f.palette, (std::vector<Rgb>{{1, 2, 3}, {4, 5, 6}}));
}
