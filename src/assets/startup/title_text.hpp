#pragma once
// Solid-colour text on the 640 x 480 title pictures of the start-up art.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "text/bitmap_font.hpp"

namespace kelva_assets::startup {

inline constexpr std::uint32_t title_width = 640;
inline constexpr std::uint32_t title_height = 480;

// Draws `text` byte by byte with its pen at (x, y) into an RGBA picture of at
// least 640 x 480 (`picture` row length 640). Every non-zero glyph pixel
// becomes (colour, 255); pixels outside the picture are clipped one by one.
void draw_title_text(const kelva_text::bitmap_font::Font& font, std::string_view text, std::uint32_t x,
                     std::uint32_t y, std::span<std::uint8_t> picture, std::array<std::uint8_t, 3> colour);

}  // namespace kelva_assets::startup
