#include "assets/player_export/collision_scene.hpp"

#include <fmt/core.h>

#include "assets/player_export/actor_models.hpp"
#include "assets/player_export/collision_model.hpp"
#include "assets/player_export/visibility.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/menu_ini/system_ini.hpp"
#include "formats/import/world_ini.hpp"

namespace kelva_assets::player_export {

using kelva_base::Error;
using kelva_base::Result;
namespace kvx = olvex::import::kvx;
namespace src = kelva_assets::source;

using olvex::import::ini_text::ascii_upper;

std::optional<std::string> map_stem(std::string_view map_file) {
    const std::size_t cut = map_file.find_last_of("/\\");
    const std::string_view part = cut == std::string_view::npos ? map_file : map_file.substr(cut + 1);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    const std::size_t dot = part.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(part);
    return std::string(part.substr(0, dot));
}

Result<ModelVisibility> model_visibility(std::string_view label, const olvex::import::pvo::Pvo& octree) {
    ModelVisibility v;
    // The root cube sits in the first header words the reader leaves uninterpreted
    // (file offsets 24, 28, 32 for the centre, 36 for the half extent).
    const auto& w = octree.header.words;
    v.center = {static_cast<std::int32_t>(w[4]), static_cast<std::int32_t>(w[5]), static_cast<std::int32_t>(w[6])};
    v.half_extent = w[7];
    KELVA_TRY_ASSIGN(v.nodes, visibility_nodes(label, octree));
    KELVA_TRY(check_model_visibility(v));
    return v;
}

Result<CollisionScene> export_collision_scene(const src::OriginalSource& source, std::uint32_t world, const kvx::KvxMap& map,
                                              const olvex::import::original_registry::OriginalRegistry& registry) {
    CollisionScene scene;
    KELVA_TRY_ASSIGN(const std::string system_text, src::read_original_text(source, "SYSTEM.INI"));
    auto system = olvex::import::menu_ini::load_system_ini(system_text);
    if (!system) return system.error().to_error();
    if (!system->system.sphere_object_scale) return Error("SYSTEM.INI [system] sphere_object_scale missing");
    scene.sphere_object_scale = *system->system.sphere_object_scale < 1 ? 256 : *system->system.sphere_object_scale;

    for (const auto& section : map.sections)
        if (const auto* statics = section.records_as<kvx::MpsoRecord>())
            for (const auto& r : *statics)
                // z comes from three bytes, so it is never negative as a signed value.
                scene.placements.push_back({r.id, ascii_upper(kvx::name_text(r.model_name)),
                                            {r.pos_x, r.pos_y, static_cast<std::int32_t>(r.pos_z)}, r.rotation_matrix});

    KELVA_TRY_ASSIGN(const std::string world_text, src::read_original_text(source, "WORLD.INI"));
    const auto worlds = olvex::import::world_ini::parse_world_ini(world_text);
    const auto entry = std::find_if(worlds.entries.begin(), worlds.entries.end(), [&](const auto& e) { return e.id == world; });
    if (entry == worlds.entries.end()) return Error(fmt::format("world {}: missing WORLD.INI map", world));
    const auto stem = map_stem(entry->map);
    if (!stem) return Error(fmt::format("world {}: invalid map filename {}", world, entry->map));

    const std::string pvo_path = fmt::format("maps/{}.PVO", *stem);
    if (const src::SourceEntry* pvo_entry = src::find_entry(source.index(), pvo_path)) {
        auto visibility = [&]() -> Result<ModelVisibility> {
            KELVA_TRY_ASSIGN(const auto bytes, source.read(pvo_entry->name));
            auto octree = olvex::import::pvo::parse_pvo(bytes);
            if (!octree) return octree.error().to_error().context(pvo_entry->name);
            return model_visibility(pvo_entry->name, *octree);
        }();
        if (!visibility) return std::move(visibility).error().context(fmt::format("world {} map {}: model visibility", world, *stem));
        scene.model_visibility = std::move(*visibility);
    } else {
        scene.model_visibility = ModelVisibility{};
    }

    const auto* archive_file = olvex::import::original_registry::preferred_registered(registry, *stem, {olvex::import::GameFileKind::Rob});
    if (!archive_file) return Error(fmt::format("world {}: missing world archive {}.ROB", world, *stem));
    const std::string archive_path = archive_file->path.generic_string();
    if (!archive_file->bytes) return Error("collision archive bytes absent").context(archive_path);
    auto archive = olvex::import::rob::parse_rob(*archive_file->bytes);
    if (!archive) return archive.error().to_error().context(archive_path);
    const SegmentMap segments = segment_map(*archive);

    for (const auto& placement : scene.placements) {
        if (scene.models.count(placement.model) || scene.unsupported.count(placement.model)) continue;
        auto model = load_static_model(segments, archive_path, placement.model, registry);
        if (model) scene.models.emplace(placement.model, std::move(*model));
        else scene.unsupported.emplace(placement.model, fmt::format("world {}: {}", world, model.error().chained()));
    }
    KELVA_TRY_ASSIGN(scene.actor_models, actor_collision_models(map, registry, *archive, world));
    KELVA_TRY(check_collision_scene(scene));
    return scene;
}

}  // namespace kelva_assets::player_export
