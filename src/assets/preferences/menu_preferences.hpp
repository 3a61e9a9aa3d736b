#pragma once
// The book menu's preferences: five action values and the keys of the 15
// bindable actions. The menu book carries one as its defaults, the player's
// local preferences file another.
#include <array>
#include <cstdint>
#include <map>

#include "base/error.hpp"
#include "base/json_record.hpp"

namespace kelva_assets::preferences {

inline constexpr std::size_t binding_slots = 15;
inline constexpr std::uint8_t key_code_limit = 140;

struct MenuPreferences {
    std::map<std::int32_t, std::int32_t> values;
    std::array<std::uint8_t, binding_slots> bindings{};
    bool operator==(const MenuPreferences&) const = default;
};

// Checks a record already in memory; the first broken rule decides.
kelva_base::Status parse_menu_preferences(const MenuPreferences& preferences);

// Binds `code` to `slot`, taking it away from any other slot first. A slot
// above 14 is refused and leaves the record unchanged.
kelva_base::Status bind_menu_key(MenuPreferences& preferences, std::size_t slot, std::uint8_t code);

}  // namespace kelva_assets::preferences

template <>
struct kelva_base::json::Record<kelva_assets::preferences::MenuPreferences> {
    using T = kelva_assets::preferences::MenuPreferences;
    static constexpr std::string_view name = "MenuPreferences";
    static constexpr auto fields = std::make_tuple(field("values", &T::values), field("bindings", &T::bindings));
};
