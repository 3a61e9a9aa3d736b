#include "formats/import/menu_ini/menu_ini.hpp"

#include "formats/import/ini_text.hpp"

namespace olvex::import::menu_ini {

namespace t = olvex::import::ini_text;
using kelva_base::Error;
using kelva_base::Result;

namespace {

// The line rules of MENU.INI: cut at the first ';', trim; nothing else.
template <class Visit>
void for_each_clean_line(std::string_view text, Visit visit) {
    for (std::string_view line : t::split_lines(text)) {
        visit(t::line_content(line));
    }
}

MenuPageKeys collect_page(std::string_view text, std::uint64_t page) {
    const std::string header = "[page" + std::to_string(page) + "]";
    MenuPageKeys keys;
    bool inside = false;
    for_each_clean_line(text, [&](std::string_view line) {
        if (!line.empty() && line.front() == '[') {
            inside = t::equals_ascii_nocase(line, header);
            return;
        }
        if (!inside) return;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return;
        keys.try_emplace(t::ascii_lower(t::trim(line.substr(0, eq))), std::string(t::trim(line.substr(eq + 1))));
    });
    return keys;
}

std::string range_message(std::string_view ctx, std::string_view name, std::uint64_t index, std::int64_t bound,
                          std::int32_t value) {
    return std::string(ctx) + " " + std::string(name) + "[" + std::to_string(index) + "]: expected 0.." +
           std::to_string(bound) + ", got " + std::to_string(value);
}

// An integer key that must lie in 0..bound.
Result<std::int32_t> bounded(const MenuPageKeys& keys, std::string_view ctx, std::string_view name,
                             std::uint64_t index, bool required, std::int32_t bound) {
    auto value = menu_page_integer(keys, ctx, name, index, required);
    if (!value.ok()) return value;
    if (*value < 0 || *value > bound) return Error(range_message(ctx, name, index, bound, *value));
    return value;
}

Result<MenuTextureSlot> read_slot(const MenuPageKeys& keys, std::string_view ctx, std::uint64_t index) {
    auto set = bounded(keys, ctx, "texture_set", index, true, 65535);
    if (!set.ok()) return std::move(set).error();
    auto image = bounded(keys, ctx, "texture_index", index, true, 65535);
    if (!image.ok()) return std::move(image).error();
    return MenuTextureSlot{static_cast<std::uint16_t>(*set), static_cast<std::uint16_t>(*image)};
}

}  // namespace

Result<std::int32_t> menu_page_integer(const MenuPageKeys& keys, std::string_view context, std::string_view name,
                                       std::uint64_t index, bool required) {
    const std::string key = std::string(name) + "[" + std::to_string(index) + "]";
    const auto it = keys.find(key);
    if (it == keys.end()) {
        if (required) return Error(std::string(context) + ": missing " + key);
        return 0;
    }
    const auto value = t::parse_i32(it->second);
    if (!value) return Error(std::string(context) + " " + key + ": invalid integer " + t::quoted(it->second));
    return *value;
}

Result<MenuPage> parse_menu_page(std::string_view text, std::uint64_t page) {
    const std::string ctx = "MENU.INI [page" + std::to_string(page) + "]";
    const MenuPageKeys keys = collect_page(text, page);

    MenuPage out;
    auto slot0 = read_slot(keys, ctx, 0);
    if (!slot0.ok()) return std::move(slot0).error();
    out.texture_slots[0] = *slot0;
    if (keys.count("texture_set[1]") != 0 || keys.count("texture_index[1]") != 0) {
        auto slot1 = read_slot(keys, ctx, 1);
        if (!slot1.ok()) return std::move(slot1).error();
        out.texture_slots[1] = *slot1;
    }

    for (std::uint64_t i = 0;; ++i) {
        const auto text_it = keys.find("text[" + std::to_string(i) + "]");
        if (text_it == keys.end()) break;
        MenuEntry e;
        KELVA_TRY_ASSIGN(e.texture, bounded(keys, ctx, "texture", i, false, 1));
        if (!out.texture_slots[e.texture])
            return Error(ctx + " texture[" + std::to_string(i) + "]: undefined texture slot " +
                         std::to_string(e.texture));
        KELVA_TRY_ASSIGN(e.slider_min, menu_page_integer(keys, ctx, "slider_min", i, false));
        KELVA_TRY_ASSIGN(e.slider_max, menu_page_integer(keys, ctx, "slider_max", i, false));
        if (e.slider_min > e.slider_max)
            return Error(ctx + " slider_min[" + std::to_string(i) + "]: exceeds slider_max[" + std::to_string(i) +
                         "]");
        e.text = text_it->second;
        KELVA_TRY_ASSIGN(e.text_x, menu_page_integer(keys, ctx, "text_x", i, false));
        KELVA_TRY_ASSIGN(e.text_y, menu_page_integer(keys, ctx, "text_y", i, false));
        KELVA_TRY_ASSIGN(e.justify, bounded(keys, ctx, "justify", i, false, 2));
        KELVA_TRY_ASSIGN(e.output_x, menu_page_integer(keys, ctx, "output_x", i, false));
        KELVA_TRY_ASSIGN(e.output_y, menu_page_integer(keys, ctx, "output_y", i, false));
        KELVA_TRY_ASSIGN(e.output_justify, bounded(keys, ctx, "output_justify", i, false, 2));
        KELVA_TRY_ASSIGN(e.selectable, bounded(keys, ctx, "selectable", i, false, 1));
        KELVA_TRY_ASSIGN(e.is_default, bounded(keys, ctx, "default", i, false, 1));
        KELVA_TRY_ASSIGN(e.grayed, bounded(keys, ctx, "grayed", i, false, 1));
        KELVA_TRY_ASSIGN(e.action, menu_page_integer(keys, ctx, "action", i, false));
        out.entries.push_back(std::move(e));
    }
    if (out.entries.empty()) return Error(ctx + ": missing text[0]");

    // Every text[N] key must belong to the contiguous run just read.
    constexpr std::string_view prefix = "text[";
    for (const auto& [key, value] : keys) {
        if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0 || key.back() != ']') continue;
        const auto number = t::parse_u64(std::string_view(key).substr(prefix.size(), key.size() - prefix.size() - 1));
        if (!number) return Error(ctx + ": invalid key " + key);
        if (*number >= out.entries.size()) return Error(ctx + ": nonsequential " + key);
    }
    return out;
}

Result<bool> parse_menu_force_movies(std::string_view text) {
    bool inside = false;
    std::optional<bool> value;
    std::optional<Error> failure;
    for_each_clean_line(text, [&](std::string_view line) {
        if (value || failure) return;
        if (!line.empty() && line.front() == '[') {
            inside = line.size() == 9 && t::equals_ascii_nocase(line, "[general]");
            return;
        }
        if (!inside) return;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || !t::equals_ascii_nocase(t::trim(line.substr(0, eq)), "force_movies"))
            return;
        const std::string_view v = t::trim(line.substr(eq + 1));
        if (v == "0") value = false;
        else if (v == "1") value = true;
        else failure = Error("MENU.INI [general] force_movies: expected 0 or 1");
    });
    if (failure) return *failure;
    return value.value_or(false);
}

}  // namespace olvex::import::menu_ini
