#pragma once
// Builds a TrueType font from bitmap glyphs: every set pixel becomes a square
// of `units_per_pixel` font units, so the font renders the bitmaps exactly at
// their own pixel size.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace olvex::import::ttf {

struct TtfGlyph {
    std::uint32_t code = 0;  // Unicode code point
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t x_offset = 0;  // left edge relative to the pen, in pixels
    std::int16_t y_offset = 0;  // top edge below the line's top, in pixels
    std::vector<std::uint8_t> pixels;  // width × height; non-zero is ink
};

struct TtfSettings {
    std::string family_name = "BitmapFont";
    std::uint16_t pixel_size = 16;      // the line height in pixels; the em square
    std::uint16_t units_per_pixel = 64;
};

// The font's bytes or an error text. A glyph advances by width + 1 pixels, as
// the game spaces its characters; the line's top is the ascender.
std::variant<std::vector<std::uint8_t>, std::string> write_ttf(const std::vector<TtfGlyph>& glyphs,
                                                               const TtfSettings& settings);

}  // namespace olvex::import::ttf
