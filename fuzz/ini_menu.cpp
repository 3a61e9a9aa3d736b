// MENU.INI pages, switch and movie definitions, and the SYSTEM.INI menu settings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/import/menu_ini/menu_ini.hpp"
#include "formats/import/menu_movies.hpp"
#include "formats/import/menu_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace olvex::import;
    for (std::uint64_t page = 0; page < 8; ++page) (void)menu_ini::parse_menu_page(text, page);
    (void)menu_ini::parse_menu_force_movies(text);
    (void)menu_movies::parse_menu_movies(text);
    (void)menu_settings::parse_menu_settings(text);
    return 0;
}
