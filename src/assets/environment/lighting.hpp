#pragma once
// Static prelighting and the lights carried by placed objects, from a world's map.
#include <cstdint>
#include <string>
#include <vector>

#include "assets/environment/records.hpp"
#include "base/error.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/menu_ini/system_ini.hpp"

namespace kelva_assets::environment {

// One script of the map's table, as far as light objects need it.
struct LightScript {
    std::string name;
    bool active_lighting = false;  // runs a lighting program the renderer cannot follow
};

struct MapLighting {
    Prelighting prelighting;
    std::vector<LocalLight> object_lights;
    bool operator==(const MapLighting&) const = default;
};

// Whether the map is needed at all under the [system] load switches.
bool map_lighting_needed(const olvex::import::menu_ini::SystemSection& system);

// "S007_STATUE": index within its section, at least three digits.
std::string static_node_name(std::size_t index, std::string_view name);

// The last part of WORLD.INI's map value after "/" or "\" (a trailing separator ignored).
kelva_base::Result<std::string> map_file_name(std::string_view map_value);

kelva_base::Result<MapLighting> map_lighting(const olvex::import::kvx::KvxMap& map, std::uint32_t world,
                                             const olvex::import::menu_ini::SystemSection& system,
                                             const std::vector<LightScript>& scripts);

}  // namespace kelva_assets::environment
