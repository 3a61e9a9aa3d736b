#include "text/bitmap_font.hpp"

#include <cmath>

#include "formats/import/fnt/fnt.hpp"
#include "formats/import/ini_text.hpp"

namespace kelva_text::bitmap_font {

Font font_from_fnt(const olvex::import::fnt::FntFont& fnt) {
    Font font;
    font.start = fnt.first_char;
    font.line_height = fnt.pixel_size();
    font.glyphs.reserve(fnt.glyphs.size());
    for (const auto& g : fnt.glyphs)
        font.glyphs.push_back(Glyph{g.present != 0, g.width, g.height, {g.x_offset, g.y_offset}, g.pixels});
    font.palette.assign(fnt.palette.begin(), fnt.palette.end());
    return font;
}

const Glyph* font_glyph(const Font& font, std::uint32_t code) {
    const std::uint32_t c = code & 0xFF;
    if (c < font.start || c - font.start >= font.glyphs.size()) return nullptr;
    const Glyph& g = font.glyphs[c - font.start];
    return g.enabled ? &g : nullptr;
}

std::uint32_t char_advance(const Font& font, std::uint32_t code) {
    const Glyph* g = font_glyph(font, code);
    if (!g) return 0;
    std::uint32_t advance = std::uint32_t(g->width) + 1;
    // The space is widened by the width of "!" when the font has one.
    if ((code & 0xFF) == 32)
        if (const Glyph* bang = font_glyph(font, 33)) advance += bang->width;
    return advance;
}

std::uint32_t text_width(const Font& font, std::string_view text) {
    std::uint32_t total = 0;
    for (const char c : text) total += char_advance(font, static_cast<unsigned char>(c));
    return total;
}

Rgb palette_color(const Font& font, std::uint32_t index) {
    const std::uint32_t i = index & 0xFF;
    if (i >= font.palette.size()) return {0, 0, 0};
    const Rgb& p = font.palette[i];
    return {std::uint8_t(p[0] * 4), std::uint8_t(p[1] * 4), std::uint8_t(p[2] * 4)};
}

std::string wrap_text(const Font& font, std::string_view text, std::int32_t max_width) {
    std::string out;
    std::int32_t line = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find(' ', i + 1);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view token = text.substr(i, end - i);
        const auto t = static_cast<std::int32_t>(text_width(font, token));
        line = static_cast<std::int32_t>(static_cast<std::uint32_t>(line) + static_cast<std::uint32_t>(t));
        if (line < max_width) {
            out += token;
        } else {
            out += '\n';
            out += token.front() == ' ' ? token.substr(1) : token;
            line = t;  // the dropped space still counts
        }
        i = end;
    }
    return out;
}

namespace {

std::uint8_t to_channel(float v) {
    const float r = std::round(v);  // halves away from zero
    if (!(r > 0.0f)) return 0;
    if (r >= 255.0f) return 255;
    return static_cast<std::uint8_t>(r);
}

void blend(std::uint8_t* px, const Rgb& colour, float a) {
    const float d = float(px[3]) / 255.0f;
    const float out = (1.0f - a) * d + a;
    if (out <= 0.0f) return;
    const float keep = 1.0f - a;
    for (int c = 0; c < 3; ++c) {
        const float mixed = float(colour[c]) * a + float(px[c]) * d * keep;
        px[c] = to_channel(mixed / out);
    }
    px[3] = to_channel(out * 255.0f);
}

}  // namespace

void draw_text(const Font& font, std::span<std::uint8_t> buffer, std::uint32_t width, std::string_view text,
               std::int32_t x, std::int32_t y, TextStyle style, std::int32_t shadow_offset) {
    if (width == 0 || text.empty()) return;
    const std::int64_t height = std::int64_t(buffer.size() / 4 / width);
    const float a_t = float(style.text_opacity) / 255.0f;
    const float a_s = float(style.shadow_opacity) / 255.0f;
    const Rgb black{0, 0, 0};
    std::int32_t pen = x;
    auto plot = [&](std::int64_t px, std::int64_t py, const Rgb& colour, float a) {
        if (px < 0 || px >= std::int64_t(width) || py < 0 || py >= height) return;
        blend(&buffer[std::size_t((py * std::int64_t(width) + px) * 4)], colour, a);
    };
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const Glyph* g = font_glyph(font, c);
        if (g && !g->pixels.empty()) {
            const std::size_t w = g->width == 0 ? 1 : g->width;
            const std::int64_t gx = std::int64_t(pen) + g->offset.x, gy = std::int64_t(y) + g->offset.y;
            for (std::size_t i = 0; i < g->pixels.size(); ++i) {
                if (g->pixels[i] == 0) continue;
                plot(gx + shadow_offset + std::int64_t(i % w), gy + shadow_offset + std::int64_t(i / w), black, a_s);
            }
            for (std::size_t i = 0; i < g->pixels.size(); ++i) {
                const std::uint8_t p = g->pixels[i];
                if (p == 0) continue;
                plot(gx + std::int64_t(i % w), gy + std::int64_t(i / w), palette_color(font, p), a_t);
            }
        }
        pen = static_cast<std::int32_t>(static_cast<std::uint32_t>(pen) + char_advance(font, c));
    }
}

void draw_text_default(const Font& font, std::span<std::uint8_t> buffer, std::uint32_t width, std::string_view text,
                       std::int32_t x, std::int32_t y, TextStyle style) {
    draw_text(font, buffer, width, text, x, y, style, 1);
}

namespace {

std::variant<std::uint32_t, std::string> parse_u32(std::string_view s) {
    if (s.empty()) return std::string("cannot parse integer from empty string");
    if (s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::string("invalid digit found in string");
    std::uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::string("invalid digit found in string");
        v = v * 10 + std::uint64_t(c - '0');
        if (v > 0xFFFFFFFFull) return std::string("number too large to fit in target type");
    }
    return std::uint32_t(v);
}

}  // namespace

std::variant<TextStyle, std::string> parse_text_style(std::string_view key, std::string_view value) {
    const std::string k(key);
    std::vector<std::uint32_t> numbers;
    std::size_t pos = 0;
    while (true) {
        const std::size_t comma = value.find(',', pos);
        const std::string_view piece = olvex::import::ini_text::trim(
            value.substr(pos, comma == std::string_view::npos ? value.npos : comma - pos));
        auto n = parse_u32(piece);
        if (auto* err = std::get_if<std::string>(&n)) return k + ": " + *err;
        numbers.push_back(std::get<std::uint32_t>(n));
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    if (numbers.size() != 2) return k + ": expected two values";
    for (const auto n : numbers)
        if (n > 255) return k + ": " + std::to_string(n) + " exceeds 255";
    return TextStyle{std::uint8_t(numbers[1]), std::uint8_t((numbers[1] * 200) >> 8)};
}

}  // namespace kelva_text::bitmap_font
