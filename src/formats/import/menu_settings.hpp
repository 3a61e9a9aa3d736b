#pragma once
// The book menu's settings from SYSTEM.INI: traverse delay, dialogue text and
// speech, movie interlacing and the two volumes. A line reader of its own.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"

namespace olvex::import::menu_settings {

struct MenuSettings {
    std::uint32_t menu_traverse_delay = 1;
    std::uint8_t volume = 0;          // 0..20
    std::uint8_t redbook_volume = 0;  // 0..20
    bool dialog_print_text = false;
    bool smk_interlace = false;
    bool dialog_use_speech = false;
    bool operator==(const MenuSettings&) const = default;
};

// All six keys are required; errors are plain messages naming
// "SYSTEM.INI [section] key".
kelva_base::Result<MenuSettings> parse_menu_settings(std::string_view text);

// (section, key) -> value, the first occurrence kept.
using MenuSettingsEntries = std::map<std::pair<std::string, std::string>, std::string>;
kelva_base::Result<std::uint32_t> ini_u32_in_range(const MenuSettingsEntries& entries, std::string_view section,
                                                    std::string_view key, std::uint32_t largest);

}  // namespace olvex::import::menu_settings
