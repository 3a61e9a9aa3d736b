#pragma once
// The one JSON form of the bitmap font, embedded by every cache document that
// carries a font. Pixels and colours are number arrays.
#include <tuple>

#include "base/json_record.hpp"
#include "text/bitmap_font.hpp"

namespace kelva_base::json {

// [x, y]
template <>
struct Codec<kelva_text::bitmap_font::GlyphOffset> {
    using T = kelva_text::bitmap_font::GlyphOffset;
    template <class Src>
    static bool read(Src& s, T& out) {
        std::array<std::int16_t, 2> xy{};
        if (!json::read(s, xy)) return false;
        out = T{xy[0], xy[1]};
        return true;
    }
    static void write(Writer& w, const T& v) { json::write(w, std::array<std::int16_t, 2>{v.x, v.y}); }
    static Value to_value(const T& v) { return json::to_value(std::array<std::int16_t, 2>{v.x, v.y}); }
};

template <>
struct Record<kelva_text::bitmap_font::Glyph> {
    using T = kelva_text::bitmap_font::Glyph;
    static constexpr std::string_view name = "Glyph";
    static constexpr auto fields = std::make_tuple(field("enabled", &T::enabled), field("width", &T::width),
                                                   field("height", &T::height), field("offset", &T::offset),
                                                   field("pixels", &T::pixels));
};

template <>
struct Record<kelva_text::bitmap_font::Font> {
    using T = kelva_text::bitmap_font::Font;
    static constexpr std::string_view name = "Font";
    static constexpr auto fields = std::make_tuple(field("start", &T::start), field("line_height", &T::line_height),
                                                   field("glyphs", &T::glyphs), field("palette", &T::palette));
};

}  // namespace kelva_base::json
