// WORLD.INI readers, scene resolution, map stems and the INI value lookup.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/disc/ini_value.hpp"
#include "assets/scene/world_list.hpp"
#include "formats/import/install_paths.hpp"
#include "formats/import/world_ini.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace olvex::import::world_ini;
    const WorldIni ini = parse_world_ini(text);
    for (const auto& entry : ini.entries) {
        (void)olvex::import::install_paths::map_stem(entry.map);
        (void)worlds_for_map_stem(ini, entry.map);
        (void)kelva_assets::scene::resolve_scene_id(ini, entry.palette);
        (void)world_lighting(text, entry.id);
        (void)world_ambient_fx(text, entry.id);
    }
    (void)world_lighting(text, 3);
    (void)world_ambient_fx(text, 3);
    (void)world_scapeshift(text, 3);
    (void)world_start(text);
    (void)kelva_assets::disc::ini_value(text, "world", "start_world");
    (void)kelva_assets::disc::ini_value(text, "", "");
    return 0;
}
