#include "formats/import/fnt/fnt_ttf.hpp"

namespace olvex::import::fnt {

std::vector<ttf::TtfGlyph> ttf_glyphs(const FntFont& font) {
    std::vector<ttf::TtfGlyph> out;
    out.reserve(font.glyphs.size());
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const FntGlyph& g = font.glyphs[i];
        ttf::TtfGlyph t;
        const std::uint64_t code = std::uint64_t(font.first_char) + i;
        t.code = code > 0xFFFFFFFFull ? 0xFFFFFFFFu : std::uint32_t(code);
        t.width = g.width;
        t.height = g.height;
        t.x_offset = g.x_offset;
        t.y_offset = g.y_offset;
        // An empty glyph keeps its size with blank pixels.
        t.pixels = g.present != 0 ? g.pixels : std::vector<std::uint8_t>(std::size_t(g.width) * g.height, 0);
        out.push_back(std::move(t));
    }
    return out;
}

ttf::TtfSettings ttf_settings(const FntFont& font, const std::string& family_name) {
    ttf::TtfSettings s;
    s.family_name = family_name;
    s.units_per_pixel = 64;
    s.pixel_size = font.pixel_size() < 2 ? 1 : font.pixel_size();
    return s;
}

OlvexResult<std::vector<std::uint8_t>> bitmap_font_to_ttf(const FntFont& font, const std::string& family_name) {
    auto bytes = ttf::write_ttf(ttf_glyphs(font), ttf_settings(font, family_name));
    if (auto* text = std::get_if<std::string>(&bytes)) return OlvexError::conversion(*text);
    return std::get<0>(std::move(bytes));
}

}  // namespace olvex::import::fnt
