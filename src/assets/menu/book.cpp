#include "assets/menu/book.hpp"

#include <fmt/core.h>

#include <cmath>

namespace kelva_assets::menu {

using kelva_base::Error;
using kelva_base::Status;

namespace {

bool ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool picture_valid(const MenuPicture& p) {
    return p.width != 0 && p.height != 0 && p.rgba.size() == std::size_t{p.width} * p.height * 4;
}

bool glyphs_valid(const kelva_text::bitmap_font::Font& font) {
    for (const auto& g : font.glyphs)
        if (g.pixels.size() != std::size_t{g.width} * g.height) return false;
    return true;
}

bool finite(std::span<const float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

Status check_page(std::uint8_t number, const MenuPage& page, std::size_t texture_count) {
    bool surfaces_ok = !page.entries.empty();
    for (auto s : page.surfaces) surfaces_ok = surfaces_ok && s.value < texture_count;
    if (!surfaces_ok) return Error(fmt::format("menu: page {}: invalid surfaces/entries", number));
    if (page.selected) {
        const auto i = page.selected->value;
        const bool ok = i < page.entries.size() && page.entries[i].item.visible && page.entries[i].item.selectable &&
                        !page.entries[i].item.grayed && !page.entries[i].item.text.empty();
        if (!ok) return Error(fmt::format("menu: page {}: invalid selection", number));
    }
    for (const auto& entry : page.entries) {
        bool in_surfaces = false;
        for (auto s : page.surfaces) in_surfaces = in_surfaces || s == entry.texture;
        if (entry.texture.value >= texture_count || !in_surfaces || entry.justify > 2 || entry.output_justify > 2 ||
            entry.slider[1] < entry.slider[0])
            return Error(fmt::format("menu: page {}: invalid entry {}", number, debug_text(entry.item.text)));
        if (!ascii(entry.item.text))
            return Error(fmt::format("menu: page {}: unsupported text {}", number, debug_text(entry.item.text)));
    }
    return {};
}

Status check_model(std::size_t i, const MenuModel& model, std::size_t texture_count) {
    const std::size_t frames_wanted = i == 2 ? 1 : 9;
    bool frames_ok = finite(model.position) && model.frames.size() == frames_wanted && !model.frames[0].empty();
    for (const auto& frame : model.frames) {
        if (!frames_ok) break;
        frames_ok = frame.size() == model.frames[0].size();
        for (const auto& v : frame) frames_ok = frames_ok && finite(v);
    }
    if (!frames_ok) return Error(fmt::format("menu: model {}: invalid authored frames", i));
    const std::size_t vertex_count = model.frames[0].size();
    for (const auto& face : model.faces) {
        bool ok = (!face.texture || face.texture->value < texture_count) && face.corners.size() >= 3;
        for (const auto& c : face.corners) ok = ok && c.vertex.value < vertex_count && finite(c.uv);
        if (!ok) return Error(fmt::format("menu: model {}: invalid face", i));
    }
    return {};
}

}  // namespace

std::string debug_text(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\t': out += "\\t"; continue;
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            case 0: out += "\\0"; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // The C1 controls U+0080 to U+009F.
            out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

kelva_base::Result<MenuAsset> read_menu_book(std::string_view bytes) {
    auto read = kelva_base::json::read_document<MenuAsset>(bytes);
    if (!read) return read.error().to_error();
    return std::move(read).value();
}

Status validate_menu(const MenuAsset& m) {
    if (m.version != book_version) return Error(fmt::format("menu: cache version {} unsupported; re-export", m.version));
    if (m.clock.normal_frame_rate < 1 || m.clock.normal_frame_rate > 8388607)
        return Error(fmt::format("SYSTEM.INI [system] normal_frame_rate {} is unsupported", m.clock.normal_frame_rate));
    if (m.clock.min_frame_rate == 0 || m.clock.min_frame_rate > m.clock.max_frame_rate ||
        m.clock.max_frame_rate > 2147483647u)
        return Error(fmt::format("SYSTEM.INI [system] invalid min_frame_rate {} / max_frame_rate {}",
                                 m.clock.min_frame_rate, m.clock.max_frame_rate));
    if (m.confirmation.font.line_height == 0) return Error("menu: confirmation font has no line height");
    if (m.palette.size() != 256 || m.key_names.size() != 140) return Error("menu: invalid palette/key-name count");
    for (std::uint8_t p = 0; p <= 7; ++p)
        if (!m.pages.contains(p)) return Error("menu: missing supported page");
    if (!std::isfinite(m.repeat_seconds) || !(m.repeat_seconds > 0.0f)) return Error("menu: invalid repeat delay");
    KELVA_TRY(preferences::parse_menu_preferences(m.defaults));
    bool texts_ok = ascii(m.waiting_message);
    for (const auto& name : m.key_names) texts_ok = texts_ok && ascii(name);
    if (!texts_ok) return Error("menu: unsupported key-name/prompt text");
    for (const auto& t : m.textures) {
        const std::size_t n = std::size_t{t.width} * t.height;
        if (n == 0 || t.indices.size() != n || t.rgba.size() != 4 * n)
            return Error("menu: invalid texture dimensions/pixel count");
    }
    for (const auto* list : {&m.checks, &m.sliders, &m.movies, &m.new_game.loading})
        for (const auto& p : *list)
            if (!picture_valid(p)) return Error("menu: invalid widget dimensions/pixel count");
    if (!picture_valid(m.confirmation.picture)) return Error("menu: invalid widget dimensions/pixel count");
    if (m.checks.size() < 2 || m.sliders.empty()) return Error("menu: missing widget frames");
    bool loading_ok = !m.new_game.loading.empty();
    for (const auto& p : m.new_game.loading) loading_ok = loading_ok && p.width == 640 && p.height == 480;
    if (!loading_ok) return Error("menu: invalid new-game loading artwork");
    bool glyphs_ok = glyphs_valid(m.new_game.font) && glyphs_valid(m.confirmation.font);
    for (const auto& f : m.fonts) glyphs_ok = glyphs_ok && glyphs_valid(f);
    if (!glyphs_ok) return Error("menu: invalid glyph pixel count");
    for (const auto& [number, page] : m.pages) KELVA_TRY(check_page(number, page, m.textures.size()));
    if (m.models.size() != 5) return Error("menu: invalid model count");
    for (std::size_t i = 0; i < m.models.size(); ++i) KELVA_TRY(check_model(i, m.models[i], m.textures.size()));
    return {};
}

}  // namespace kelva_assets::menu
