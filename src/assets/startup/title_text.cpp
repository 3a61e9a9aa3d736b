#include "assets/startup/title_text.hpp"

namespace kelva_assets::startup {

void draw_title_text(const kelva_text::bitmap_font::Font& font, std::string_view text, std::uint32_t x,
                     std::uint32_t y, std::span<std::uint8_t> picture, std::array<std::uint8_t, 3> colour) {
    if (picture.size() < std::size_t{title_width} * title_height * 4) return;
    for (char ch : text) {
        const auto code = static_cast<std::uint32_t>(static_cast<unsigned char>(ch));
        const auto* glyph = kelva_text::bitmap_font::font_glyph(font, code);
        if (glyph != nullptr && !glyph->pixels.empty()) {
            const std::uint32_t w = glyph->width == 0 ? 1u : glyph->width;
            // Offsets are signed; the sums wrap in 32 bits so that anything
            // left of or above the picture lands far beyond its edge.
            const std::uint32_t ox = x + static_cast<std::uint32_t>(static_cast<std::int32_t>(glyph->offset.x));
            const std::uint32_t oy = y + static_cast<std::uint32_t>(static_cast<std::int32_t>(glyph->offset.y));
            for (std::size_t i = 0; i < glyph->pixels.size(); ++i) {
                if (glyph->pixels[i] == 0) continue;
                const std::uint32_t px = ox + static_cast<std::uint32_t>(i % w);
                const std::uint32_t py = oy + static_cast<std::uint32_t>(i / w);
                if (px >= title_width || py >= title_height) continue;
                auto* out = picture.data() + (std::size_t{py} * title_width + px) * 4;
                out[0] = colour[0];
                out[1] = colour[1];
                out[2] = colour[2];
                out[3] = 255;
            }
        }
        x += kelva_text::bitmap_font::char_advance(font, code);
    }
}

}  // namespace kelva_assets::startup
