#include "assets/preferences/menu_preferences.hpp"

#include <string>

namespace kelva_assets::preferences {

using kelva_base::Error;
using kelva_base::Status;

Status parse_menu_preferences(const MenuPreferences& preferences) {
    if (preferences.values.size() != 5) return Error("menu preferences: expected five settings");
    struct Rule {
        std::int32_t key, highest;
    };
    static constexpr Rule rules[] = {{504, 1}, {505, 1}, {601, 20}, {602, 20}, {603, 1}};
    for (const auto& rule : rules) {
        const auto it = preferences.values.find(rule.key);
        if (it == preferences.values.end() || it->second < 0 || it->second > rule.highest)
            return Error("menu preferences: invalid action " + std::to_string(rule.key) + " value");
    }
    for (auto code : preferences.bindings)
        if (code >= key_code_limit) return Error("menu preferences: invalid binding code");
    return {};
}

Status bind_menu_key(MenuPreferences& preferences, std::size_t slot, std::uint8_t code) {
    if (slot >= binding_slots) return Error("menu preferences: no binding slot " + std::to_string(slot));
    for (auto& held : preferences.bindings)
        if (held == code) {
            held = 0;
            break;
        }
    preferences.bindings[slot] = code;
    return {};
}

}  // namespace kelva_assets::preferences
