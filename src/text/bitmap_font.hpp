#pragma once
// The game's palette bitmap fonts: measuring, wrapping and drawing text with a
// drop shadow into RGBA pixel buffers. Texts are processed byte by byte; each
// byte is a character code.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace olvex::import::fnt {
struct FntFont;
}

namespace kelva_text::bitmap_font {

struct GlyphOffset {
    std::int16_t x = 0;
    std::int16_t y = 0;
    bool operator==(const GlyphOffset&) const = default;
};

struct Glyph {
    bool enabled = false;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    GlyphOffset offset;
    std::vector<std::uint8_t> pixels;  // palette indexes, `width` per row; 0 is transparent
    bool operator==(const Glyph&) const = default;
};

using Rgb = std::array<std::uint8_t, 3>;

struct Font {
    std::uint16_t start = 0;
    std::uint16_t line_height = 0;
    std::vector<Glyph> glyphs;  // glyph i has code start + i
    std::vector<Rgb> palette;   // 6-bit components
    bool operator==(const Font&) const = default;
};

struct TextStyle {
    std::uint8_t text_opacity = 255;
    std::uint8_t shadow_opacity = 0;
    bool operator==(const TextStyle&) const = default;
};

Font font_from_fnt(const olvex::import::fnt::FntFont& fnt);
const Glyph* font_glyph(const Font& font, std::uint32_t code);
std::uint32_t char_advance(const Font& font, std::uint32_t code);
std::uint32_t text_width(const Font& font, std::string_view text);
Rgb palette_color(const Font& font, std::uint32_t index);
std::string wrap_text(const Font& font, std::string_view text, std::int32_t max_width);
// `buffer` holds RGBA pixels, `width` per row; width must not be 0.
void draw_text(const Font& font, std::span<std::uint8_t> buffer, std::uint32_t width, std::string_view text,
               std::int32_t x, std::int32_t y, TextStyle style, std::int32_t shadow_offset);
void draw_text_default(const Font& font, std::span<std::uint8_t> buffer, std::uint32_t width, std::string_view text,
                       std::int32_t x, std::int32_t y, TextStyle style);
// A settings entry such as font_sel = "0, 180": the style or a failure message.
std::variant<TextStyle, std::string> parse_text_style(std::string_view key, std::string_view value);

}  // namespace kelva_text::bitmap_font
