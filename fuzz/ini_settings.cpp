// The general INI document and the typed settings readers built on it
// (SYSTEM.INI, ITEM.INI, COMBAT.INI), plus the SYSTEM.INI line scans.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/import/menu_ini/combat_ini.hpp"
#include "formats/import/menu_ini/ini_document.hpp"
#include "formats/import/menu_ini/item_ini.hpp"
#include "formats/import/player_settings.hpp"
#include "formats/import/menu_ini/system_ini.hpp"
#include "formats/import/menu_ini/system_ini_strict.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace olvex::import;
    auto doc = menu_ini::parse_ini_document(text, "FUZZ.INI");
    if (doc.ok()) {
        for (const auto& [name, section] : doc->sections) {
            for (const auto& [key, entry] : section.entries) {
                (void)section.get_bool(key);
                (void)section.get_f32(key);
                (void)section.get_i32_pair(key);
                (void)section.get_u32_list(key);
            }
        }
    }
    (void)menu_ini::load_system_ini(text);
    (void)menu_ini::parse_item_ini(text);
    (void)menu_ini::parse_combat_ini(text);
    (void)menu_ini::scan_strict_system_settings(text);
    (void)player_settings::read_player_settings(text);
    (void)player_settings::ini_value_items(text);
    return 0;
}
