#include "formats/import/ttf_writer.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>

namespace olvex::import::ttf {

namespace {

struct Out {
    std::vector<std::uint8_t> b;
    void u8(std::uint32_t v) { b.push_back(std::uint8_t(v)); }
    void u16(std::uint32_t v) { u8(v >> 8); u8(v); }
    void i16(std::int32_t v) { u16(std::uint32_t(v) & 0xFFFF); }
    void u32(std::uint32_t v) { u16(v >> 16); u16(v); }
    void tag(const char* t) { for (int i = 0; i < 4; ++i) u8(std::uint8_t(t[i])); }
    void pad4() { while (b.size() % 4) u8(0); }
};

struct Box {
    std::int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

struct Outline {
    std::vector<std::uint8_t> data;  // the glyf entry, empty for a blank glyph
    Box box;
    std::size_t points = 0;
    std::size_t contours = 0;
    bool empty = true;
};

constexpr std::int32_t kCoordMin = std::numeric_limits<std::int16_t>::min();
constexpr std::int32_t kCoordMax = std::numeric_limits<std::int16_t>::max();

// One rectangle per horizontal run of ink; a run stacked on an identical run
// in the row above extends that rectangle instead of starting a new one.
std::variant<Outline, std::string> outline(const TtfGlyph& g, std::int32_t upp, std::int32_t ascent, std::size_t n) {
    struct Rect {
        std::int32_t x0, x1, top_row, bottom_row;  // pixel columns [x0, x1), rows [top_row, bottom_row)
    };
    std::vector<Rect> rects;
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> open;  // run -> rect still growing
    const std::size_t w = g.width;
    for (std::size_t r = 0; r < g.height; ++r) {
        std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> next;
        std::size_t c = 0;
        while (c < w) {
            if (r * w + c >= g.pixels.size() || g.pixels[r * w + c] == 0) {
                ++c;
                continue;
            }
            std::size_t e = c;
            while (e < w && r * w + e < g.pixels.size() && g.pixels[r * w + e] != 0) ++e;
            const std::pair<std::int32_t, std::int32_t> run{std::int32_t(c), std::int32_t(e)};
            const auto it = open.find(run);
            if (it != open.end()) {
                rects[it->second].bottom_row = std::int32_t(r) + 1;
                next[run] = it->second;
            } else {
                next[run] = rects.size();
                rects.push_back({run.first, run.second, std::int32_t(r), std::int32_t(r) + 1});
            }
            c = e;
        }
        open = std::move(next);
    }
    Outline o;
    if (rects.empty()) return o;
    if (rects.size() * 4 > 65535) return "glyph " + std::to_string(n) + " needs more than 65535 outline points";
    o.empty = false;
    o.contours = rects.size();
    o.points = rects.size() * 4;
    std::vector<std::array<std::int32_t, 2>> pts;
    pts.reserve(o.points);
    o.box = {kCoordMax, kCoordMax, kCoordMin, kCoordMin};
    for (const auto& rc : rects) {
        const std::int64_t x0 = (std::int64_t(g.x_offset) + rc.x0) * upp, x1 = (std::int64_t(g.x_offset) + rc.x1) * upp;
        const std::int64_t top = ascent - (std::int64_t(g.y_offset) + rc.top_row) * upp;
        const std::int64_t bottom = ascent - (std::int64_t(g.y_offset) + rc.bottom_row) * upp;
        for (const std::int64_t v : {x0, x1, top, bottom})
            if (v < kCoordMin || v > kCoordMax) return "glyph " + std::to_string(n) + " lies outside the coordinate range";
        // Clockwise with y up: along the top to the right, then down, then back.
        pts.push_back({std::int32_t(x0), std::int32_t(top)});
        pts.push_back({std::int32_t(x1), std::int32_t(top)});
        pts.push_back({std::int32_t(x1), std::int32_t(bottom)});
        pts.push_back({std::int32_t(x0), std::int32_t(bottom)});
        o.box.x_min = std::min<std::int32_t>(o.box.x_min, std::int32_t(x0));
        o.box.x_max = std::max<std::int32_t>(o.box.x_max, std::int32_t(x1));
        o.box.y_min = std::min<std::int32_t>(o.box.y_min, std::int32_t(bottom));
        o.box.y_max = std::max<std::int32_t>(o.box.y_max, std::int32_t(top));
    }
    Out out;
    out.i16(std::int32_t(rects.size()));
    out.i16(o.box.x_min);
    out.i16(o.box.y_min);
    out.i16(o.box.x_max);
    out.i16(o.box.y_max);
    for (std::size_t k = 0; k < rects.size(); ++k) out.u16(std::uint32_t(k * 4 + 3));
    out.u16(0);  // no instructions
    for (std::size_t k = 0; k < pts.size(); ++k) out.u8(0x01);  // on-curve, 16-bit deltas
    std::int32_t prev = 0;
    for (const auto& p : pts) {
        out.i16(p[0] - prev);
        prev = p[0];
    }
    prev = 0;
    for (const auto& p : pts) {
        out.i16(p[1] - prev);
        prev = p[1];
    }
    o.data = std::move(out.b);
    return o;
}

bool mappable(std::uint32_t code) { return code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF); }

std::vector<std::uint16_t> utf16(const std::string& text) {
    std::vector<std::uint16_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b >> 5) == 6 && i + 1 < text.size()) {
            cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((b >> 4) == 14 && i + 2 < text.size()) {
            cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((b >> 3) == 30 && i + 3 < text.size()) {
            cp = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            len = 4;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(std::uint16_t(0xD800 + (cp >> 10)));
            out.push_back(std::uint16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(std::uint16_t(cp));
        }
        i += len;
    }
    return out;
}

// PostScript names allow printable ASCII without spaces and a few delimiters.
std::string postscript_name(const std::string& family) {
    std::string out;
    for (const char c : family) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 33 || u > 126) continue;
        if (std::string_view("[](){}<>/%").find(c) != std::string_view::npos) continue;
        out.push_back(c);
    }
    if (out.empty()) out = "BitmapFont";
    if (out.size() > 63) out.resize(63);
    return out + "-Regular";
}

std::vector<std::uint8_t> name_table(const std::string& family) {
    const std::string ps = postscript_name(family);
    const std::vector<std::pair<std::uint16_t, std::string>> names = {
        {1, family}, {2, "Regular"}, {3, ps}, {4, family + " Regular"}, {6, ps}};
    Out head, strings;
    head.u16(0);
    head.u16(std::uint32_t(names.size()));
    head.u16(std::uint32_t(6 + 12 * names.size()));
    for (const auto& [id, text] : names) {
        const auto units = utf16(text);
        const std::size_t offset = strings.b.size();
        for (const auto u : units) strings.u16(u);
        head.u16(3);
        head.u16(1);
        head.u16(0x409);
        head.u16(id);
        head.u16(std::uint32_t(units.size() * 2));
        head.u16(std::uint32_t(offset));
    }
    head.b.insert(head.b.end(), strings.b.begin(), strings.b.end());
    return head.b;
}

std::vector<std::uint8_t> cmap_table(const std::vector<std::pair<std::uint32_t, std::uint16_t>>& map) {
    // Runs of consecutive codes on consecutive glyphs.
    struct Run {
        std::uint32_t first, last;
        std::uint16_t glyph;
    };
    std::vector<Run> runs;
    for (const auto& [code, glyph] : map) {
        if (!runs.empty() && runs.back().last + 1 == code && runs.back().glyph + (code - runs.back().first) == glyph)
            runs.back().last = code;
        else
            runs.push_back({code, code, glyph});
    }
    // Format 4 holds the codes up to 0xFFFE.
    std::vector<Run> bmp;
    for (const auto& r : runs) {
        if (r.first > 0xFFFE) break;
        bmp.push_back({r.first, std::min<std::uint32_t>(r.last, 0xFFFE), r.glyph});
    }
    const bool need12 = !runs.empty() && runs.back().last > 0xFFFE;
    Out f4;
    const std::size_t seg = bmp.size() + 1;
    f4.u16(4);
    f4.u16(std::uint32_t(16 + 8 * seg));
    f4.u16(0);
    f4.u16(std::uint32_t(seg * 2));
    std::uint32_t search = 1, selector = 0;
    while (search * 2 <= seg) {
        search *= 2;
        ++selector;
    }
    f4.u16(search * 2);
    f4.u16(selector);
    f4.u16(std::uint32_t(seg * 2 - search * 2));
    for (const auto& r : bmp) f4.u16(r.last);
    f4.u16(0xFFFF);
    f4.u16(0);
    for (const auto& r : bmp) f4.u16(r.first);
    f4.u16(0xFFFF);
    for (const auto& r : bmp) f4.u16((r.glyph - r.first) & 0xFFFF);
    f4.u16(1);
    for (std::size_t k = 0; k < seg; ++k) f4.u16(0);
    Out f12;
    if (need12) {
        f12.u16(12);
        f12.u16(0);
        f12.u32(std::uint32_t(16 + 12 * runs.size()));
        f12.u32(0);
        f12.u32(std::uint32_t(runs.size()));
        for (const auto& r : runs) {
            f12.u32(r.first);
            f12.u32(r.last);
            f12.u32(r.glyph);
        }
    }
    Out t;
    const std::uint32_t tables = need12 ? 2 : 1;
    t.u16(0);
    t.u16(tables);
    const std::uint32_t base = 4 + 8 * tables;
    t.u16(3);
    t.u16(1);
    t.u32(base);
    if (need12) {
        t.u16(3);
        t.u16(10);
        t.u32(base + std::uint32_t(f4.b.size()));
    }
    t.b.insert(t.b.end(), f4.b.begin(), f4.b.end());
    t.b.insert(t.b.end(), f12.b.begin(), f12.b.end());
    return t.b;
}

std::uint32_t checksum(const std::vector<std::uint8_t>& data) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | (i + k < data.size() ? data[i + k] : 0u);
        sum += v;
    }
    return sum;
}

}  // namespace

std::variant<std::vector<std::uint8_t>, std::string> write_ttf(const std::vector<TtfGlyph>& glyphs,
                                                               const TtfSettings& settings) {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> map;
    if (glyphs.size() > 65534) return std::string("More than 65534 glyphs provided");
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (mappable(glyphs[i].code)) map.emplace_back(glyphs[i].code, std::uint16_t(i + 1));
    if (map.empty()) return std::string("No mappable glyphs provided");
    // One glyph per code: the first glyph given for a code keeps it.
    std::stable_sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    map.erase(std::unique(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              map.end());

    const std::int32_t upp = settings.units_per_pixel == 0 ? 1 : settings.units_per_pixel;
    const std::int64_t em = std::int64_t(std::max<std::uint16_t>(settings.pixel_size, 1)) * upp;
    if (em < 16 || em > 16384) return "em square of " + std::to_string(em) + " units is outside 16..16384";
    const std::int32_t ascent = std::int32_t(em);

    // Glyph 0 is the blank .notdef.
    std::vector<Outline> outlines(1);
    std::vector<std::uint32_t> advances{std::uint32_t(std::max<std::int64_t>(upp, em / 2))};
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        auto o = outline(glyphs[i], upp, ascent, i);
        if (auto* err = std::get_if<std::string>(&o)) return *err;
        outlines.push_back(std::move(std::get<Outline>(o)));
        const std::int64_t advance = (std::int64_t(glyphs[i].width) + 1) * upp;
        if (advance > 0xFFFF) return "glyph " + std::to_string(i) + " advance exceeds 65535 units";
        advances.push_back(std::uint32_t(advance));
    }
    const std::size_t count = outlines.size();

    Box all{kCoordMax, kCoordMax, kCoordMin, kCoordMin};
    bool any = false;
    std::size_t max_points = 0, max_contours = 0;
    std::int32_t min_lsb = kCoordMax, min_rsb = kCoordMax, max_extent = kCoordMin;
    Out glyf, loca, hmtx;
    for (std::size_t i = 0; i < count; ++i) {
        const Outline& o = outlines[i];
        loca.u32(std::uint32_t(glyf.b.size()));
        glyf.b.insert(glyf.b.end(), o.data.begin(), o.data.end());
        glyf.pad4();
        hmtx.u16(advances[i]);
        hmtx.i16(o.empty ? 0 : o.box.x_min);
        if (o.empty) continue;
        any = true;
        all.x_min = std::min(all.x_min, o.box.x_min);
        all.y_min = std::min(all.y_min, o.box.y_min);
        all.x_max = std::max(all.x_max, o.box.x_max);
        all.y_max = std::max(all.y_max, o.box.y_max);
        max_points = std::max(max_points, o.points);
        max_contours = std::max(max_contours, o.contours);
        min_lsb = std::min(min_lsb, o.box.x_min);
        min_rsb = std::min<std::int32_t>(min_rsb, std::int32_t(advances[i]) - o.box.x_max);
        max_extent = std::max(max_extent, o.box.x_max);
    }
    loca.u32(std::uint32_t(glyf.b.size()));
    if (!any) all = {0, 0, 0, 0}, min_lsb = 0, min_rsb = 0, max_extent = 0;
    const std::int32_t ascender = std::max(ascent, all.y_max);
    const std::int32_t descender = std::min(0, all.y_min);
    const std::uint32_t advance_max = *std::max_element(advances.begin(), advances.end());

    Out head;
    head.u32(0x00010000);
    head.u32(0x00010000);
    head.u32(0);  // checksum adjustment, filled in last
    head.u32(0x5F0F3CF5);
    head.u16(0x000B);  // baseline at 0, lsb at xMin, integer scaling
    head.u16(std::uint32_t(em));
    // Fixed dates (2000-01-01) keep the output deterministic.
    head.u32(0), head.u32(3029529600u), head.u32(0), head.u32(3029529600u);
    head.i16(all.x_min), head.i16(all.y_min), head.i16(all.x_max), head.i16(all.y_max);
    head.u16(0);
    head.u16(std::max<std::uint32_t>(1, settings.pixel_size));
    head.i16(2);
    head.i16(1);  // long loca offsets
    head.i16(0);

    Out hhea;
    hhea.u32(0x00010000);
    hhea.i16(ascender), hhea.i16(descender), hhea.i16(0);
    hhea.u16(advance_max);
    hhea.i16(min_lsb), hhea.i16(min_rsb), hhea.i16(max_extent);
    hhea.i16(1), hhea.i16(0), hhea.i16(0);
    for (int k = 0; k < 4; ++k) hhea.i16(0);
    hhea.i16(0);
    hhea.u16(std::uint32_t(count));

    Out maxp;
    maxp.u32(0x00010000);
    maxp.u16(std::uint32_t(count));
    maxp.u16(std::uint32_t(max_points));
    maxp.u16(std::uint32_t(max_contours));
    maxp.u16(0), maxp.u16(0);
    maxp.u16(2);
    for (int k = 0; k < 8; ++k) maxp.u16(0);

    std::uint64_t width_sum = 0;
    for (const auto a : advances) width_sum += a;
    const std::uint32_t first_code = map.front().first, last_code = map.back().first;
    Out os2;
    os2.u16(4);
    os2.i16(std::int32_t(width_sum / advances.size()));
    os2.u16(400), os2.u16(5), os2.u16(0);
    const std::int32_t sub = std::int32_t(em * 7 / 10), off = std::int32_t(em * 14 / 100);
    os2.i16(sub), os2.i16(sub), os2.i16(0), os2.i16(off);
    os2.i16(sub), os2.i16(sub), os2.i16(0), os2.i16(std::int32_t(em * 48 / 100));
    os2.i16(upp), os2.i16(std::int32_t(em * 3 / 10));
    os2.i16(0);
    for (int k = 0; k < 10; ++k) os2.u8(0);
    os2.u32(0x3), os2.u32(0), os2.u32(0), os2.u32(0);  // Basic Latin and Latin-1
    os2.tag("NONE");
    os2.u16(0x0040);
    os2.u16(std::min<std::uint32_t>(first_code, 0xFFFF));
    os2.u16(std::min<std::uint32_t>(last_code, 0xFFFF));
    os2.i16(ascender), os2.i16(descender), os2.i16(0);
    os2.u16(std::uint32_t(ascender)), os2.u16(std::uint32_t(-descender));
    os2.u32(1), os2.u32(0);
    os2.i16(std::int32_t(em / 2)), os2.i16(std::int32_t(em * 7 / 10));
    os2.u16(0), os2.u16(32), os2.u16(0);

    Out post;
    post.u32(0x00030000);
    post.u32(0);
    post.i16(-upp), post.i16(upp);
    post.u32(0), post.u32(0), post.u32(0), post.u32(0), post.u32(0);

    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> tables = {
        {"OS/2", os2.b}, {"cmap", cmap_table(map)}, {"glyf", glyf.b}, {"head", head.b}, {"hhea", hhea.b},
        {"hmtx", hmtx.b}, {"loca", loca.b}, {"maxp", maxp.b}, {"name", name_table(settings.family_name)},
        {"post", post.b}};
    Out font;
    const std::uint32_t n = std::uint32_t(tables.size());
    std::uint32_t search = 1, selector = 0;
    while (search * 2 <= n) {
        search *= 2;
        ++selector;
    }
    font.u32(0x00010000);
    font.u16(n);
    font.u16(search * 16);
    font.u16(selector);
    font.u16(n * 16 - search * 16);
    std::uint32_t offset = 12 + 16 * n;
    std::size_t head_at = 0;
    for (const auto& [tag, data] : tables) {
        font.tag(tag);
        font.u32(checksum(data));
        font.u32(offset);
        font.u32(std::uint32_t(data.size()));
        if (std::string_view(tag) == "head") head_at = offset;
        offset += std::uint32_t((data.size() + 3) & ~std::size_t(3));
    }
    for (const auto& [tag, data] : tables) {
        font.b.insert(font.b.end(), data.begin(), data.end());
        font.pad4();
    }
    const std::uint32_t adjust = 0xB1B0AFBAu - checksum(font.b);
    for (int k = 0; k < 4; ++k) font.b[head_at + 8 + std::size_t(k)] = std::uint8_t(adjust >> (24 - 8 * k));
    return std::move(font.b);
}

}  // namespace olvex::import::ttf
