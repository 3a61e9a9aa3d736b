// labels: sound
#include "text/bitmap_font_json.hpp"

#include <gtest/gtest.h>

namespace bf = kelva_text::bitmap_font;

TEST(BitmapFontJson, CompactFormReadsBack) {
    bf::Font font;
    font.start = 32;
    font.line_height = 9;
    font.glyphs.push_back(bf::Glyph{true, 2, 1, bf::GlyphOffset{-1, 2}, {0, 255}});
    font.glyphs.push_back(bf::Glyph{false, 0, 0, {}, {}});
    font.palette = {{0, 0, 0}, {63, 32, 1}};
    const std::string text = kelva_base::json::to_compact(font);
    EXPECT_EQ(text,
              R"({"start":32,"line_height":9,"glyphs":[{"enabled":true,"width":2,"height":1,"offset":[-1,2],"pixels":[0,255]},)"
              R"({"enabled":false,"width":0,"height":0,"offset":[0,0],"pixels":[]}],"palette":[[0,0,0],[63,32,1]]})");
    auto back = kelva_base::json::read_document<bf::Font>(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, font);

    EXPECT_EQ(kelva_base::json::to_compact(bf::Font{}), R"({"start":0,"line_height":0,"glyphs":[],"palette":[]})");
    // An offset is exactly two numbers in 16-bit range.
    EXPECT_FALSE(kelva_base::json::read_document<bf::GlyphOffset>("[1,2,3]"));
    EXPECT_FALSE(kelva_base::json::read_document<bf::GlyphOffset>("[40000,0]"));
    EXPECT_FALSE(kelva_base::json::read_document<bf::Glyph>(
        R"({"enabled":true,"width":1,"height":1,"offset":[0,0],"pixels":[256]})"));
}
