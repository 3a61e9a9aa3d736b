#include "formats/import/player_settings.hpp"

#include <map>
#include <string>

#include "formats/import/ini_text.hpp"

namespace olvex::import::player_settings {

namespace t = olvex::import::ini_text;

namespace {

struct Setting {
    std::string_view section;
    std::string_view key;
    bool non_negative;
    std::int32_t PlayerSettings::*field;
};

constexpr Setting kSettings[] = {
    {"system", "standing_height", false, &PlayerSettings::standing_height},
    {"system", "post_collide_height", true, &PlayerSettings::post_collide_height},
    {"system", "slide_range", false, &PlayerSettings::slide_range},
    {"kelva", "turn_speed", true, &PlayerSettings::turn_speed},
    {"kelva", "turn_max_speed", true, &PlayerSettings::turn_max_speed},
    {"kelva", "poly_push_units", true, &PlayerSettings::poly_push_units},
};

}  // namespace

OlvexResult<PlayerSettings> read_player_settings(std::string_view text) {
    std::string section;
    std::map<std::string_view, std::string_view> kept;  // key -> value
    for (std::string_view line : t::split_lines(text)) {
        line = t::line_content(line);
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = t::ascii_lower(t::trim(line.substr(1, line.size() - 2)));
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key = t::ascii_lower(t::trim(line.substr(0, eq)));
        for (const auto& s : kSettings) {
            if (s.section != section || s.key != key) continue;
            if (kept.count(s.key) != 0)
                return OlvexError::parse("SYSTEM.INI [" + section + "] " + key + ": duplicate key unsupported");
            kept[s.key] = t::trim(line.substr(eq + 1));
            break;
        }
    }
    PlayerSettings out;
    for (const auto& s : kSettings) {
        const std::string key(s.key);
        const auto it = kept.find(s.key);
        if (it == kept.end()) return OlvexError::parse("SYSTEM.INI " + key + ": missing required player setting");
        const auto value = t::parse_i32(it->second);
        if (!value) return OlvexError::parse("SYSTEM.INI " + key + ": expected signed integer");
        if (s.non_negative && *value < 0)
            return OlvexError::parse("SYSTEM.INI " + key + ": negative value unsupported");
        out.*s.field = *value;
    }
    return out;
}

std::vector<std::string_view> ini_value_items(std::string_view text) {
    std::vector<std::string_view> items;
    for (std::string_view line : t::split_lines(text)) {
        if (const auto semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            const std::string_view item =
                t::trim(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (!item.empty()) items.push_back(item);
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    return items;
}

}  // namespace olvex::import::player_settings
