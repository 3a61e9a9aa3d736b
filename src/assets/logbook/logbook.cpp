#include "assets/logbook/logbook.hpp"

#include <limits>
#include <string>

#include "assets/source/orderings.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/lossy_text.hpp"

namespace kelva_assets::logbook {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace {

constexpr std::size_t credit_line_limit = 2000;
constexpr std::size_t paper_width = 640, paper_height = 480;

bool scroll_references_valid(const LogbookArtwork& a) {
    if (a.scroll.frames.empty()) return false;
    for (const auto& face : a.scroll.faces) {
        if (face.corners.size() < 3) return false;
        if (face.texture && face.texture->value >= a.textures.size()) return false;
        for (const auto& corner : face.corners)
            for (const auto& frame : a.scroll.frames)
                if (corner.vertex.value >= frame.size()) return false;
    }
    return true;
}

bool lighting_present(const LogbookArtwork& a) {
    const auto& faces = a.scroll.faces;
    if (a.scroll_normals.size() != faces.size() || a.scroll_brightness.size() != faces.size()) return false;
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (a.scroll_normals[i].size() != faces[i].corners.size()) return false;
    return true;
}

}  // namespace

Status validate(const LogbookArtwork& a) {
    if (a.paper.width != paper_width || a.paper.height != paper_height ||
        a.paper.rgba.size() != paper_width * paper_height * 4)
        return Error("logbook: LOGPAPER.GXA must supply 640x480 RGBA paper");
    if (a.palette.size() != 256) return Error("logbook: invalid palette");
    if (!scroll_references_valid(a)) return Error("logbook: SCROLL.3D has invalid frame, face or texture references");
    if (!lighting_present(a)) return Error("logbook: scroll lighting data absent from this cache; re-export the logbook");
    for (const auto& t : a.textures)
        if (t.width == 0 || t.height == 0 || t.rgba.size() != std::size_t{t.width} * t.height * 4)
            return Error("logbook: invalid scroll texture dimensions");
    bool styles_valid = a.fonts.size() == 5 && a.styles.size() == 10;
    for (const auto& s : a.styles)
        if (s && s->font.value > 4) styles_valid = false;
    if (!styles_valid) return Error("logbook: reader styles absent or invalid; re-export the logbook");
    if (!a.credits_exported) return Error("logbook: credits absent from this cache; re-export the logbook");
    for (const auto& font : a.fonts) {
        bool ok = font.line_height != 0;
        for (const auto& g : font.glyphs) ok = ok && g.pixels.size() == std::size_t{g.width} * g.height;
        if (!ok) return Error("logbook: invalid font glyph dimensions");
    }
    return {};
}

std::int32_t leading_integer(kelva_base::Bytes bytes) {
    const std::string text = olvex::import::lossy::utf8(bytes);
    const std::string_view rest = olvex::import::ini_text::trim_start(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
    const std::size_t digits_start = i;
    std::int64_t value = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
        value = value * 10 + (rest[i] - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return 0;
    }
    if (i == digits_start) return 0;
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) return 0;
    return static_cast<std::int32_t>(value);
}

std::vector<CreditLine> parse_credits(kelva_base::Bytes bytes) {
    std::size_t end = 0;
    while (end < bytes.size() && bytes[end] != 0x1A) ++end;
    const auto text = source::strip_carriage_returns(bytes.first(end));
    std::vector<CreditLine> lines;
    std::uint8_t style = 0;
    std::size_t start = 0;
    while (lines.size() < credit_line_limit) {
        std::size_t stop = start;
        while (stop < text.size() && text[stop] != 0x0A) ++stop;
        kelva_base::Bytes line(text.data() + start, stop - start);
        CreditLine out;
        if (!line.empty() && line[0] == '-') {
            out.continued = true;
            line = line.subspan(1);
        }
        const auto commas = source::leading_comma_positions(line);
        if (commas.size() >= 3) {
            const std::size_t c1 = commas[0], c2 = commas[1], c3 = commas[2];
            out.x = leading_integer(line.first(c1));
            if (c1 + 1 < line.size()) {
                const char a = static_cast<char>(line[c1 + 1]);
                if (a == 'C' || a == 'c') out.align = CreditAlign::Centre;
                else if (a == 'R' || a == 'r') out.align = CreditAlign::Right;
            }
            style = static_cast<std::uint8_t>(leading_integer(line.subspan(c2 + 1, c3 - c2 - 1)) & 0xFF);
            out.text = std::vector<std::uint8_t>(line.begin() + static_cast<std::ptrdiff_t>(c3 + 1), line.end());
        }
        out.style = style;
        lines.push_back(std::move(out));
        if (stop >= text.size()) break;
        start = stop + 1;
    }
    return lines;
}

Result<std::array<std::uint8_t, 2>> style_pair(const std::optional<std::pair<std::int32_t, std::int32_t>>& value,
                                               std::string_view key) {
    if (!value) return Error("logbook: SYSTEM.INI [3dfx] " + std::string(key) + " missing");
    std::array<std::uint8_t, 2> out{};
    const std::int32_t numbers[2] = {value->first, value->second};
    for (int i = 0; i < 2; ++i) {
        if (numbers[i] < 0) return Error("number too small to fit in target type");
        if (numbers[i] > 255) return Error("number too large to fit in target type");
        out[i] = static_cast<std::uint8_t>(numbers[i]);
    }
    return out;
}

std::vector<std::optional<ReaderStyle>> reader_styles(std::array<std::uint8_t, 2> sel, std::array<std::uint8_t, 2> norm,
                                                      std::array<std::uint8_t, 2> used) {
    // Fonts: 0 FONTNORS, 1 FONTSELS, 2 TAVSEL, 3 FONTNORM, 4 the low-resolution interface font.
    return {ReaderStyle{2, sel[0], sel[1], false},
            ReaderStyle{4, 255, 255, true},
            ReaderStyle{4, 255, 255, true},
            ReaderStyle{2, norm[0], norm[1], false},
            ReaderStyle{2, used[0], used[1], false},
            std::nullopt,
            ReaderStyle{2, 255, 180, false},
            ReaderStyle{0, norm[0], 200, false},
            ReaderStyle{3, used[0], 50, false},
            ReaderStyle{1, sel[0], 255, false}};
}

Result<std::array<std::array<std::uint8_t, 3>, 256>> paper_palette(kelva_base::Bytes gxa) {
    const Error no_palette("logbook: LOGPAPER.GXA has no palette");
    std::size_t at = 0;
    while (true) {
        if (gxa.size() < 8 || at > gxa.size() - 8) return no_palette;
        const auto tag = std::string_view(reinterpret_cast<const char*>(gxa.data() + at), 4);
        const std::uint32_t length = (std::uint32_t{gxa[at + 4]} << 24) | (std::uint32_t{gxa[at + 5]} << 16) |
                                     (std::uint32_t{gxa[at + 6]} << 8) | std::uint32_t{gxa[at + 7]};
        if (tag == "END ") return no_palette;
        if (tag == "BPAL") {
            if (length < 768 || gxa.size() - (at + 8) < 768) return Error("logbook: LOGPAPER.GXA palette is truncated");
            std::array<std::array<std::uint8_t, 3>, 256> out{};
            for (std::size_t i = 0; i < 768; ++i)
                out[i / 3][i % 3] = static_cast<std::uint8_t>(gxa[at + 8 + i] << 2);
            return out;
        }
        at += 8 + std::size_t{length};
    }
}

std::pair<std::vector<std::vector<std::array<float, 3>>>, std::vector<std::uint8_t>> face_lighting(
    const olvex::import::model3d::Model3d& model) {
    std::vector<std::uint8_t> brightness;
    brightness.reserve(model.faces.size());
    for (const auto& face : model.faces) brightness.push_back(static_cast<std::uint8_t>(face.tex_hi << 2));
    return {source::corner_normals_with_fallback(model), std::move(brightness)};
}

}  // namespace kelva_assets::logbook
