#pragma once
// MENU.INI book pages: the textures a page draws on and its entries (text,
// position, justification, output field, slider range, flags, action), and the
// [general] force_movies switch. This file has its own lenient line rules.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace olvex::import::menu_ini {

struct MenuTextureSlot {
    std::uint16_t texture_set = 0;
    std::uint16_t texture_index = 0;
    bool operator==(const MenuTextureSlot&) const = default;
};

struct MenuEntry {
    std::uint8_t texture = 0;  // slot 0 or 1
    std::int32_t slider_min = 0;
    std::int32_t slider_max = 0;
    std::string text;
    std::int32_t text_x = 0;
    std::int32_t text_y = 0;
    std::uint8_t justify = 0;  // 0..2
    std::int32_t output_x = 0;
    std::int32_t output_y = 0;
    std::uint8_t output_justify = 0;  // 0..2
    bool selectable = false;
    bool is_default = false;  // the "default" key
    bool grayed = false;
    std::int32_t action = 0;
    bool operator==(const MenuEntry&) const = default;
};

struct MenuPage {
    std::vector<MenuEntry> entries;  // never empty
    std::array<std::optional<MenuTextureSlot>, 2> texture_slots;  // slot 0 always present
    bool operator==(const MenuPage&) const = default;
};

// The page's keys (lower-case) and their values; the first value of a key wins.
using MenuPageKeys = std::map<std::string, std::string>;

// Reads page N ("[pageN]"); errors are one-line messages opening with "MENU.INI [pageN]".
kelva_base::Result<MenuPage> parse_menu_page(std::string_view text, std::uint64_t page);
// The [general] force_movies switch; false when not set.
kelva_base::Result<bool> parse_menu_force_movies(std::string_view text);
// The integer key "{name}[{index}]": 0 when missing and not required.
kelva_base::Result<std::int32_t> menu_page_integer(const MenuPageKeys& keys, std::string_view context,
                                                    std::string_view name, std::uint64_t index, bool required);

}  // namespace olvex::import::menu_ini
