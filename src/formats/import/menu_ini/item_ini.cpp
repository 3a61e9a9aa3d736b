#include "formats/import/menu_ini/item_ini.hpp"

#include "formats/import/menu_ini/ini_document.hpp"
#include "formats/import/ini_text.hpp"

namespace olvex::import::menu_ini {

namespace t = olvex::import::ini_text;

namespace {

constexpr std::string_view kItemKeys[] = {
    "type",          "flags",        "hide",          "total",
    "player_max",    "player_total", "name",          "description",
    "use_script",    "script_instances", "bitmap",    "inventory_object_file",
    "game_object_file", "add_item_list", "drop_add_item_list", "remove_drop_item_list",
    "required_item_list", "drop_use_item_list", "hand_object_file", "hilt_object_file",
};

OlvexError key_error(const std::string& key, std::uint64_t line, const char* what) {
    return OlvexError::parse("ITEM.INI [items] " + key + ", line " + std::to_string(line) + ": " + what);
}

OlvexResult<ItemDefinition> read_item(const IniSection& section) {
    ItemDefinition record;
    if (const IniEntry* e = section.find("type"); e != nullptr && !e->value.empty()) {
        record.type = parse_item_type_code(e->value);
        if (!record.type) return section.value_error("type", *e, kExpectTypeCode);
    }
    KELVA_TRY_ASSIGN(record.flags, section.get_u32("flags"));
    KELVA_TRY_ASSIGN(record.hide, section.get_bool("hide"));
    KELVA_TRY_ASSIGN(record.total, section.get_i32("total"));
    KELVA_TRY_ASSIGN(record.player_max, section.get_i32("player_max"));
    KELVA_TRY_ASSIGN(record.player_total, section.get_i32("player_total"));
    KELVA_TRY_ASSIGN(record.name, section.get_string("name"));
    KELVA_TRY_ASSIGN(record.description, section.get_string("description"));
    KELVA_TRY_ASSIGN(record.use_script, section.get_string("use_script"));
    KELVA_TRY_ASSIGN(record.script_instances, section.get_i32("script_instances"));
    KELVA_TRY_ASSIGN(record.bitmap, section.get_u32("bitmap"));
    KELVA_TRY_ASSIGN(record.inventory_object_file, section.get_string("inventory_object_file"));
    KELVA_TRY_ASSIGN(record.game_object_file, section.get_string("game_object_file"));
    KELVA_TRY_ASSIGN(record.add_item_list, section.get_u32_list("add_item_list"));
    KELVA_TRY_ASSIGN(record.drop_add_item_list, section.get_u32_list("drop_add_item_list"));
    KELVA_TRY_ASSIGN(record.remove_drop_item_list, section.get_u32_list("remove_drop_item_list"));
    KELVA_TRY_ASSIGN(record.required_item_list, section.get_u32_list("required_item_list"));
    KELVA_TRY_ASSIGN(record.drop_use_item_list, section.get_u32_list("drop_use_item_list"));
    KELVA_TRY_ASSIGN(record.hand_object_file, section.get_string("hand_object_file"));
    KELVA_TRY_ASSIGN(record.hilt_object_file, section.get_string("hilt_object_file"));
    return record;
}

OlvexResult<ItemIni> read_inventory(const IniSection& section, ItemIni record) {
    KELVA_TRY_ASSIGN(record.bitmap_file, section.get_string("bitmap_file"));
    KELVA_TRY_ASSIGN(record.bitmap_selected_file, section.get_string("bitmap_selected_file"));
    KELVA_TRY_ASSIGN(record.start_item_list, section.get_u32_list("start_item_list"));
    KELVA_TRY_ASSIGN(record.start_item_select, section.get_u32("start_item_select"));
    KELVA_TRY_ASSIGN(record.additional_length, section.get_i32("additional_length"));
    KELVA_TRY_ASSIGN(record.weapon_sphere_size, section.get_i32("weapon_sphere_size"));
    KELVA_TRY_ASSIGN(record.default_weapon_item, section.get_u32("default_weapon_item"));
    KELVA_TRY_ASSIGN(record.torch_time, section.get_i32("torch_time"));
    return record;
}

}  // namespace

bool is_item_key(std::string_view name) {
    for (const auto key : kItemKeys)
        if (key == name) return true;
    return false;
}

std::optional<ItemTypeCode> parse_item_type_code(std::string_view text) {
    const auto n = t::parse_i32(text);
    if (!n) return std::nullopt;
    return ItemTypeCode{*n};
}

OlvexResult<ItemIni> parse_item_ini(std::string_view text) {
    auto parsed = parse_ini_document(text, "ITEM.INI");
    if (!parsed.ok()) return std::move(parsed).error();
    const IniSection* items = parsed->section("items");
    if (items == nullptr) return missing_section("ITEM.INI", "items");

    // Group the indexed keys by item number, in key byte order.
    std::map<std::uint32_t, IniSection> groups;
    for (const auto& [key, entry] : items->entries) {
        const auto bracket = key.find('[');
        if (bracket == std::string::npos) {
            if (is_item_key(key)) return key_error(key, entry.line, "missing item index");
            continue;
        }
        const std::string name = key.substr(0, bracket);
        if (!is_item_key(name)) continue;
        std::optional<std::uint32_t> number;
        if (key.size() > bracket + 1 && key.back() == ']')
            number = t::parse_u32(std::string_view(key).substr(bracket + 1, key.size() - bracket - 2));
        if (!number) return key_error(key, entry.line, "invalid item index");
        auto [group, added] = groups.try_emplace(*number);
        if (added) {
            group->second.name = "items, item " + std::to_string(*number);
            group->second.file = "ITEM.INI";
        }
        if (!group->second.entries.try_emplace(name, entry).second)
            return key_error(key, entry.line, "duplicate numeric item index");
    }

    ItemIni ini;
    for (const auto& [number, section] : groups) {
        auto item = read_item(section);
        if (!item.ok()) return std::move(item).error();
        ini.items.emplace(number, std::move(item).value());
    }
    return read_inventory(*items, std::move(ini));
}

}  // namespace olvex::import::menu_ini
