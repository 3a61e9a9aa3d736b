#pragma once
// ITEM.INI: the inventory items (keys of [items] carrying the item number in
// brackets, e.g. name[12]) and the inventory-wide settings of the same section.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::menu_ini {

// A small numeric code from a settings file: the numbers 0 .. Count-1 are the
// recognised values, any other number (negative ones too) is kept as "other".
template <int Count>
struct SettingCode {
    std::int32_t number = 0;
    bool recognised() const { return number >= 0 && number < Count; }
    std::optional<std::int32_t> other() const { return recognised() ? std::nullopt : std::optional(number); }
    bool operator==(const SettingCode&) const = default;
};

// 1 is a weapon.
using ItemTypeCode = SettingCode<4>;
inline constexpr std::int32_t kItemTypeWeapon = 1;

struct ItemDefinition {
    std::optional<ItemTypeCode> type;
    std::optional<std::uint32_t> flags;
    std::optional<bool> hide;
    std::optional<std::int32_t> total;
    std::optional<std::int32_t> player_max;
    std::optional<std::int32_t> player_total;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> use_script;
    std::optional<std::int32_t> script_instances;
    std::optional<std::uint32_t> bitmap;
    std::optional<std::string> inventory_object_file;
    std::optional<std::string> game_object_file;
    std::optional<std::vector<std::uint32_t>> add_item_list;
    std::optional<std::vector<std::uint32_t>> drop_add_item_list;
    std::optional<std::vector<std::uint32_t>> remove_drop_item_list;
    std::optional<std::vector<std::uint32_t>> required_item_list;
    std::optional<std::vector<std::uint32_t>> drop_use_item_list;
    std::optional<std::string> hand_object_file;
    std::optional<std::string> hilt_object_file;
    bool operator==(const ItemDefinition&) const = default;
};

struct ItemIni {
    std::optional<std::string> bitmap_file;
    std::optional<std::string> bitmap_selected_file;
    std::optional<std::vector<std::uint32_t>> start_item_list;
    std::optional<std::uint32_t> start_item_select;
    std::optional<std::int32_t> additional_length;
    std::optional<std::int32_t> weapon_sphere_size;
    std::optional<std::uint32_t> default_weapon_item;
    std::optional<std::int32_t> torch_time;
    std::map<std::uint32_t, ItemDefinition> items;  // by item number, ascending
    bool operator==(const ItemIni&) const = default;
};

OlvexResult<ItemIni> parse_item_ini(std::string_view text);
// True for the twenty per-item key names (already lower-case).
bool is_item_key(std::string_view name);
// A signed 32-bit decimal; nothing when the text is not one.
std::optional<ItemTypeCode> parse_item_type_code(std::string_view text);

}  // namespace olvex::import::menu_ini
