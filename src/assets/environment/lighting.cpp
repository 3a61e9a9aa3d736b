#include "assets/environment/lighting.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "formats/import/kvx/kvx_queries.hpp"

namespace kelva_assets::environment {

using kelva_base::Error;
using kelva_base::Result;
namespace kvx = olvex::import::kvx;

bool map_lighting_needed(const olvex::import::menu_ini::SystemSection& system) {
    const bool objects = system.objects_load.value_or(false);
    const bool lights = system.lights_load.value_or(false);
    const bool statics = system.statics_load.value_or(false);
    return objects || (lights && statics);
}

std::string static_node_name(std::size_t index, std::string_view name) { return fmt::format("S{:03}_{}", index, name); }

Result<std::string> map_file_name(std::string_view value) {
    while (!value.empty() && (value.back() == '/' || value.back() == '\\')) value.remove_suffix(1);
    const std::size_t cut = value.find_last_of("/\\");
    const std::string_view name = cut == std::string_view::npos ? value : value.substr(cut + 1);
    if (name.empty()) return Error("empty map filename");
    return std::string(name);
}

Result<MapLighting> map_lighting(const kvx::KvxMap& map, std::uint32_t world,
                                 const olvex::import::menu_ini::SystemSection& system,
                                 const std::vector<LightScript>& scripts) {
    MapLighting out;
    if (!map_lighting_needed(system)) return out;
    const bool objects = system.objects_load.value_or(false);
    const bool lights = system.lights_load.value_or(false);
    const bool statics = system.statics_load.value_or(false);

    if (objects) {
        for (const auto& section : map.sections) {
            const auto* records = section.records_as<kvx::MpobRecord>();
            if (!records) continue;
            for (const auto& o : *records) {
                if (o.object_type != 6 || std::int64_t{o.world_id} != std::int64_t{world}) continue;
                const std::string script = kvx::name_text(o.script_name);
                const auto found = std::find_if(scripts.begin(), scripts.end(),
                                                [&](const LightScript& s) { return s.name == script; });
                if (found == scripts.end())
                    return Error(fmt::format("world {}: light {} missing script {}", world, o.id, script));
                if (found->active_lighting)
                    return Error(fmt::format("world {}: light {} script {} has an unsupported active lighting program",
                                             world, o.id, script));
                out.object_lights.push_back(LocalLight{{o.pos_x, o.pos_y, static_cast<std::int32_t>(o.pos_z)},
                                                       o.radius,
                                                       {o.red, o.green, o.blue}});
            }
        }
    }
    if (lights && statics)
        for (const kvx::MpslRecord* l : kvx::lights_for_world(map, world))
            out.prelighting.lights.push_back(LocalLight{l->engine_position, l->radius, l->rgb});

    if (statics && (!out.prelighting.lights.empty() || !out.object_lights.empty())) {
        for (const auto& section : map.sections) {
            const auto* records = section.records_as<kvx::MpsoRecord>();
            if (!records) continue;
            for (std::size_t i = 0; i < records->size(); ++i) {
                const auto& s = (*records)[i];
                const std::string name = kvx::name_text(s.model_name);
                if (name.empty()) continue;
                std::string node = static_node_name(i, name);
                // z is read from three bytes, so it always fits the signed position.
                StaticLightingInstance instance{{s.pos_x, s.pos_y, static_cast<std::int32_t>(s.pos_z)}, s.rotation_matrix};
                if (!out.prelighting.instances.emplace(node, instance).second)
                    return Error(fmt::format("world {}: duplicate static lighting node {}", world, node));
            }
        }
    }
    return out;
}

}  // namespace kelva_assets::environment
