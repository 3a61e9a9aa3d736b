#include "formats/import/menu_ini/system_ini_strict.hpp"

#include <optional>
#include <string>

#include "formats/import/menu_ini/ini_document.hpp"
#include "formats/import/ini_text.hpp"

namespace olvex::import::menu_ini {

namespace t = olvex::import::ini_text;
using kelva_base::Error;

kelva_base::Result<StrictSystemSettings> scan_strict_system_settings(std::string_view text) {
    std::string section;  // letter case kept
    std::optional<std::int32_t> max_active;
    std::optional<std::int32_t> values[3];  // jump_time, jump_height, disable_family
    static constexpr std::string_view kSections[3] = {"system", "system", "debug"};
    static constexpr std::string_view kKeys[3] = {"jump_time", "jump_height", "disable_family"};

    // No byte-order mark is skipped: it stays part of the first line.
    for (std::string_view line : t::split_lines(text)) {
        line = t::line_content(line);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = std::string(t::trim(line.substr(1, line.size() - 2)));
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = t::trim(line.substr(0, eq));
        const std::string_view value = t::trim(line.substr(eq + 1));

        const bool in_system = t::equals_ascii_nocase(section, "system");
        if (in_system && key == "max_active_objects") {
            if (max_active) return Error("SYSTEM.INI [system] max_active_objects: duplicate key unsupported");
            max_active = parse_i32_text(value);
            if (!max_active) return Error("SYSTEM.INI [system] max_active_objects: expected signed integer");
            continue;
        }
        const std::string lower_section = t::ascii_lower(section);
        const std::string lower_key = t::ascii_lower(key);
        for (int i = 0; i < 3; ++i) {
            if (lower_section != kSections[i] || lower_key != kKeys[i]) continue;
            const std::string label = "SYSTEM.INI [" + section + "] " + std::string(key);
            if (values[i]) return Error(label + ": duplicate key unsupported");
            const std::string lower_value = t::ascii_lower(value);
            if (lower_value.empty()) {
                values[i] = 0;
            } else if (const auto sw = parse_switch_word(lower_value)) {
                values[i] = *sw ? 1 : 0;
            } else if (const auto n = parse_i32_text(lower_value)) {
                values[i] = *n;
            } else {
                return Error(label + ": expected signed integer or switch");
            }
            break;
        }
    }
    if (!max_active) return Error("SYSTEM.INI [system] max_active_objects: missing required value");

    StrictSystemSettings out;
    out.max_active_objects = *max_active >= 11 ? *max_active : 10;
    if (values[0] && *values[0] >= 1) out.jump_time = static_cast<std::uint8_t>(*values[0] & 0xFF);
    if (values[1] && *values[1] >= 1) out.jump_height = static_cast<std::uint8_t>(*values[1] & 0xFF);
    out.disable_family = values[2] && *values[2] == 1;
    return out;
}

}  // namespace olvex::import::menu_ini
