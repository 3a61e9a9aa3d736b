#include "formats/import/menu_settings.hpp"

#include <algorithm>
#include <cmath>

#include "formats/import/ini_text.hpp"

namespace olvex::import::menu_settings {

namespace t = olvex::import::ini_text;
using kelva_base::Error;

namespace {

MenuSettingsEntries read_entries(std::string_view text) {
    MenuSettingsEntries entries;
    std::string section;
    for (std::string_view line : t::split_lines(text)) {
        line = t::line_content(line);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = t::ascii_lower(line.substr(1, line.size() - 2));  // not trimmed
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        entries.try_emplace({section, t::ascii_lower(t::trim(line.substr(0, eq)))},
                            std::string(t::trim(line.substr(eq + 1))));
    }
    return entries;
}

std::uint8_t volume_steps(std::uint32_t value) {
    const double steps = std::trunc(static_cast<double>(value) / 12.8);
    return static_cast<std::uint8_t>(std::clamp(steps, 0.0, 255.0));
}

}  // namespace

kelva_base::Result<std::uint32_t> ini_u32_in_range(const MenuSettingsEntries& entries, std::string_view section,
                                                    std::string_view key, std::uint32_t largest) {
    const std::string label = "SYSTEM.INI [" + std::string(section) + "] " + std::string(key);
    const auto it = entries.find({std::string(section), std::string(key)});
    if (it == entries.end()) return Error(label + ": missing value");
    const auto value = t::parse_u32(it->second);
    if (!value || *value > largest)
        return Error(label + ": expected 0.." + std::to_string(largest) + ", got " + it->second);
    return *value;
}

kelva_base::Result<MenuSettings> parse_menu_settings(std::string_view text) {
    const MenuSettingsEntries entries = read_entries(text);
    MenuSettings out;
    KELVA_TRY_ASSIGN(const std::uint32_t delay, ini_u32_in_range(entries, "dialog", "menu_traverse_delay", 4294967295u));
    if (delay == 0) return Error("SYSTEM.INI [dialog] menu_traverse_delay: must be positive");
    KELVA_TRY_ASSIGN(const std::uint32_t print_text, ini_u32_in_range(entries, "dialog", "dialog_print_text", 1));
    KELVA_TRY_ASSIGN(const std::uint32_t interlace, ini_u32_in_range(entries, "screen", "smk_interlace", 1));
    KELVA_TRY_ASSIGN(const std::uint32_t speech, ini_u32_in_range(entries, "dialog", "dialog_use_speech", 1));
    KELVA_TRY_ASSIGN(const std::uint32_t volume, ini_u32_in_range(entries, "system", "volume", 256));
    KELVA_TRY_ASSIGN(const std::uint32_t redbook, ini_u32_in_range(entries, "system", "redbook_volume", 256));
    out.menu_traverse_delay = delay;
    out.dialog_print_text = print_text == 1;
    out.smk_interlace = interlace == 1;
    out.dialog_use_speech = speech == 1;
    out.volume = volume_steps(volume);
    out.redbook_volume = volume_steps(redbook);
    return out;
}

}  // namespace olvex::import::menu_settings
