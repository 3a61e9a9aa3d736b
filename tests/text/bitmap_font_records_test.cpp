// labels: text readers
// Reading the font and glyph records of the cache documents.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "fixtures/json_array_form.hpp"
#include "text/bitmap_font_json.hpp"

namespace {

namespace bf = kelva_text::bitmap_font;
using kelva_base::json::read_document;
using kelva_base::json::to_compact;
using FourFonts = std::array<bf::Font, 4>;

template <class T>
std::string outcome(std::string_view text) {
    auto r = read_document<T>(text);
    return r ? std::string("ok") : r.error().text();
}

const std::string kGlyph = R"({"enabled":true,"width":2,"height":1,"offset":[-1,2],"pixels":[0,5]})";

// The glyph with one member's value replaced.
std::string glyph_with(const std::string& member, const std::string& value) {
    std::string g = kGlyph;
    const auto at = g.find("\"" + member + "\":") + member.size() + 3;
    std::size_t end = at;
    for (int depth = 0; end < g.size(); ++end) {
        if (g[end] == '[') ++depth;
        if (g[end] == ']') --depth;
        if (depth == 0 && (g[end] == ',' || g[end] == '}')) break;
    }
    g.replace(at, end - at, value);
    return g;
}

TEST(FontRecords, GlyphCases) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {kGlyph, "ok"},
        {glyph_with("pixels", "[1,2,3,4,5]"), "ok"},  // not width x height: still read
        {glyph_with("pixels", "[]"), "ok"},
        {R"([true,1,1,[0,0],[]])", "ok"},
        {R"([true,1,1,[0,0]])", "invalid length 4, expected struct Glyph with 5 elements at line 1 column 15"},
        {R"({"width":2,"height":1,"offset":[-1,2],"pixels":[0,5]})", "missing field `enabled` at line 1 column 52"},
        {R"({"enabled":true,"enabled":true,"width":2,"height":1,"offset":[-1,2],"pixels":[0,5]})",
         "duplicate field `enabled` at line 1 column 25"},
        {glyph_with("width", "65535"), "ok"},
        {glyph_with("width", "65536"), "invalid value: integer `65536`, expected u16 at line 1 column 29"},
        {glyph_with("width", "-1"), "invalid value: integer `-1`, expected u16 at line 1 column 26"},
        {glyph_with("width", "3.0"), "invalid type: floating point `3.0`, expected u16 at line 1 column 27"},
        {glyph_with("offset", "[32767,-32768]"), "ok"},
        {glyph_with("offset", "[32768,0]"), "invalid value: integer `32768`, expected i16 at line 1 column 52"},
        {glyph_with("offset", "[1]"), "invalid length 1, expected an array of length 2 at line 1 column 48"},
        {glyph_with("offset", "[1,2,3]"), "trailing characters at line 1 column 52"},
        {glyph_with("enabled", "1"), "invalid type: integer `1`, expected a boolean at line 1 column 12"},
        {glyph_with("enabled", "\"true\""), "invalid type: string \"true\", expected a boolean at line 1 column 17"},
        {glyph_with("pixels", "\"ab\""), "invalid type: string \"ab\", expected a sequence at line 1 column 66"},
        {glyph_with("pixels", "[256]"), "invalid value: integer `256`, expected u8 at line 1 column 66"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome<bf::Glyph>(c.text), c.expected) << c.text;
}

TEST(FontRecords, FontCases) {
    const std::string plain = R"({"start":32,"line_height":12,"glyphs":[)" + kGlyph + R"(],"palette":[[0,0,0],[63,1,2]]})";
    const auto font = read_document<bf::Font>(plain);
    ASSERT_TRUE(font) << font.error().text();
    // Members in another order, and an extra member of any kind, read the same.
    const std::string shuffled = R"({"palette":[[0,0,0],[63,1,2]],"extra":{"a":[1,{"b":null}]},"glyphs":[)" + kGlyph +
                                 R"(],"line_height":12,"start":32,"more":"x"})";
    EXPECT_EQ(read_document<bf::Font>(shuffled).value(), *font);
    EXPECT_EQ(read_document<bf::Font>("[32,12,[" + kGlyph + "],[[0,0,0],[63,1,2]]]").value(), *font);

    auto empty = read_document<bf::Font>("[32, 12, [], []]");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->start, 32);
    EXPECT_EQ(empty->line_height, 12);
    EXPECT_TRUE(empty->glyphs.empty() && empty->palette.empty());

    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {R"({"line_height":1,"glyphs":[]})", "missing field `start` at line 1 column 28"},
        {R"({"start":1,"line_height":1,"glyphs":[],"palette":[[64,64,64]]})", "ok"},
        {R"({"start":1,"line_height":1,"glyphs":[],"palette":[[1,2,3,4]]})", "trailing characters at line 1 column 58"},
        {R"({"start":1,"line_height":1,"glyphs":[],"palette":[[1,2]]})", "invalid length 2, expected an array of length 3 at line 1 column 54"},
        {R"({"start":1,"line_height":1,"glyphs":{},"palette":[]})", "invalid type: map, expected a sequence at line 1 column 36"},
        {R"([1,1,[]])", "invalid length 3, expected struct Font with 4 elements at line 1 column 7"},
        {R"("font")", "invalid type: string \"font\", expected struct Font at line 1 column 6"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome<bf::Font>(c.text), c.expected) << c.text;
}

TEST(FontRecords, FourFontSet) {
    const std::string one = R"([32,12,[],[]])";
    auto four = read_document<FourFonts>("[" + one + "," + one + "," + one + R"(,{"start":1,"line_height":2,"glyphs":[],"palette":[]}])");
    ASSERT_TRUE(four) << four.error().text();
    EXPECT_EQ((*four)[3].start, 1);
    EXPECT_EQ(outcome<FourFonts>("[" + one + "," + one + "," + one + "]"),
              "invalid length 3, expected an array of length 4 at line 1 column 42");
    EXPECT_EQ(outcome<FourFonts>("[" + one + "," + one + "," + one + "," + one + "," + one + "]"),
              "trailing characters at line 1 column 58");
    EXPECT_EQ(outcome<FourFonts>(R"({"0":[32,12,[],[]]})"),
              "invalid type: map, expected an array of length 4 at line 1 column 0");
}

TEST(FontRecords, RandomFontsRoundTrip) {
    std::mt19937_64 rng(7);
    const auto u = [&](std::uint64_t max) { return std::uniform_int_distribution<std::uint64_t>(0, max)(rng); };
    for (int round = 0; round < 30; ++round) {
        bf::Font font;
        font.start = std::uint16_t(u(65535));
        font.line_height = std::uint16_t(u(65535));
        for (auto n = u(5); n > 0; --n) {
            bf::Glyph g{u(1) == 1, std::uint16_t(u(65535)), std::uint16_t(u(65535)),
                        {std::int16_t(u(65535)), std::int16_t(u(65535))}, {}};
            for (auto p = u(20); p > 0; --p) g.pixels.push_back(std::uint8_t(u(255)));
            font.glyphs.push_back(g);
        }
        for (auto n = u(5); n > 0; --n) font.palette.push_back({std::uint8_t(u(255)), std::uint8_t(u(255)), std::uint8_t(u(255))});
        const std::string text = to_compact(font);
        auto back = read_document<bf::Font>(text);
        ASSERT_TRUE(back) << back.error().text();
        EXPECT_EQ(*back, font);
        EXPECT_EQ(to_compact(*back), text);
        auto positional = read_document<bf::Font>(kelva_fixtures::array_form(font));
        ASSERT_TRUE(positional) << positional.error().text();
        EXPECT_EQ(*positional, font);
    }
}

}  // namespace
