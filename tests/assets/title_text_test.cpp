// labels: artwork assets
#include "assets/startup/title_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using kelva_assets::startup::draw_title_text;
using kelva_text::bitmap_font::Font;
using kelva_text::bitmap_font::Glyph;

namespace {

constexpr std::uint32_t W = 640, H = 480;
constexpr std::array<std::uint8_t, 3> red{200, 10, 20};

Glyph glyph(std::uint16_t w, std::uint16_t h, std::vector<std::uint8_t> px, std::int16_t ox = 0, std::int16_t oy = 0) {
    Glyph g;
    g.enabled = true;
    g.width = w;
    g.height = h;
    g.offset = {ox, oy};
    g.pixels = std::move(px);
    return g;
}

// Codes 'A' (2x2, one hole), 'B' (disabled), 'C' (width 0, three pixels).
Font small_font() {
    Font f;
    f.start = 'A';
    f.glyphs.push_back(glyph(2, 2, {1, 0, 7, 9}));
    Glyph off = glyph(1, 1, {1});
    off.enabled = false;
    f.glyphs.push_back(off);
    f.glyphs.push_back(glyph(0, 3, {1, 1, 1}));
    return f;
}

std::vector<std::uint8_t> canvas() { return std::vector<std::uint8_t>(std::size_t{W} * H * 4, 0); }

bool lit(const std::vector<std::uint8_t>& c, std::uint32_t x, std::uint32_t y) {
    const auto* p = c.data() + (std::size_t{y} * W + x) * 4;
    return p[0] == red[0] && p[1] == red[1] && p[2] == red[2] && p[3] == 255;
}

std::size_t lit_count(const std::vector<std::uint8_t>& c) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < c.size(); i += 4) n += c[i + 3] != 0;
    return n;
}

}  // namespace

TEST(TitleText, DrawsNonZeroPixelsAndAdvances) {
    auto c = canvas();
    draw_title_text(small_font(), "AA", 10, 20, c, red);
    // First glyph at x 10, second at 10 + width 2 + 1.
    for (std::uint32_t base : {10u, 13u}) {
        EXPECT_TRUE(lit(c, base, 20));
        EXPECT_FALSE(lit(c, base + 1, 20));  // zero pixel stays untouched
        EXPECT_TRUE(lit(c, base, 21));
        EXPECT_TRUE(lit(c, base + 1, 21));
    }
    EXPECT_EQ(lit_count(c), 6u);
}

TEST(TitleText, CodesWithoutGlyphDrawNothingAndDoNotAdvance) {
    struct Case {
        const char* text;
        std::uint32_t expected_x;  // where the trailing 'A' lands
    };
    // '@' is below the first code, 'B' disabled, 'D' beyond the last glyph.
    for (const Case& k : {Case{"@A", 5}, Case{"BA", 5}, Case{"DA", 5}, Case{"AA", 8}}) {
        auto c = canvas();
        draw_title_text(small_font(), k.text, 5, 5, c, red);
        EXPECT_TRUE(lit(c, k.expected_x, 5)) << k.text;
        EXPECT_EQ(lit_count(c), k.expected_x == 5 ? 3u : 6u) << k.text;
    }
}

TEST(TitleText, WidthZeroIsOneColumn) {
    auto c = canvas();
    draw_title_text(small_font(), "CA", 0, 0, c, red);
    EXPECT_TRUE(lit(c, 0, 0));
    EXPECT_TRUE(lit(c, 0, 1));
    EXPECT_TRUE(lit(c, 0, 2));
    // Advance is the stored width 0 plus one.
    EXPECT_TRUE(lit(c, 1, 0));
    EXPECT_EQ(lit_count(c), 6u);
}

TEST(TitleText, ClipsPixelByPixelAtEveryEdge) {
    struct Case {
        std::uint32_t x, y;
        std::int16_t ox, oy;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> visible;
    };
    const std::vector<Case> cases = {
        {639, 0, 0, 0, {{639, 0}, {639, 1}}},  // right edge: only the left column shows
        {0, 479, 0, 0, {{0, 479}}},           // bottom edge: only the top row shows
        {0, 0, -1, 0, {{0, 1}}},              // left of column 0 wraps and is skipped
        {0, 0, 0, -1, {{0, 0}, {1, 0}}},      // above row 0
        {4294967295u, 0, 1, 0, {{0, 0}, {0, 1}, {1, 1}}},  // pen wraps back onto the picture
    };
    for (const auto& k : cases) {
        Font f;
        f.start = 'A';
        f.glyphs.push_back(glyph(2, 2, {1, 0, 1, 1}, k.ox, k.oy));
        auto c = canvas();
        draw_title_text(f, "A", k.x, k.y, c, red);
        EXPECT_EQ(lit_count(c), k.visible.size()) << k.x << "," << k.y;
        for (auto [x, y] : k.visible) EXPECT_TRUE(lit(c, x, y)) << x << "," << y;
    }
}

TEST(TitleText, SetsRatherThanBlendsAndEmptyDrawsNothing) {
    auto once = canvas();
    draw_title_text(small_font(), "AC", 30, 40, once, red);
    auto twice = once;
    draw_title_text(small_font(), "AC", 30, 40, twice, red);
    EXPECT_EQ(once, twice);

    auto empty = canvas();
    draw_title_text(small_font(), "", 30, 40, empty, red);
    EXPECT_EQ(lit_count(empty), 0u);
}
