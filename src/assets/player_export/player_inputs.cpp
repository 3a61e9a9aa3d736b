#include "assets/player_export/player_inputs.hpp"

#include <fmt/core.h>

#include "assets/environment/grids.hpp"
#include "assets/player_export/collision_scene.hpp"
#include "assets/source/install_texts.hpp"
#include "assets/source/orderings.hpp"
#include "formats/import/keys_ini.hpp"
#include "formats/import/kvx/kvx_metadata.hpp"
#include "formats/import/menu_ini/combat_ini.hpp"
#include "formats/import/menu_ini/system_ini.hpp"
#include "formats/import/player_settings.hpp"
#include "formats/import/surface_ini.hpp"

namespace kelva_assets::player_export {

using kelva_base::Error;
using kelva_base::Result;
using kelva_assets::player::SceneData;
namespace src = kelva_assets::source;
using Json = kelva_base::json::Value;

Result<SceneData> build_player_document(const src::OriginalSource& source, const PlayerInputs& in) {
    const std::uint32_t w = in.world;
    if (!in.map || !in.registry) return Error(fmt::format("world {}: player inputs need the parsed map and file registry", w));
    KELVA_TRY_ASSIGN(const std::string system_text, src::read_original_text(source, "SYSTEM.INI"));
    auto system = olvex::import::menu_ini::load_system_ini(system_text);
    if (!system) return system.error().to_error().context(fmt::format("world {}: parse SYSTEM.INI slope settings", w));
    auto player = olvex::import::player_settings::read_player_settings(system_text);
    if (!player) return player.error().to_error().context(fmt::format("world {}: parse SYSTEM.INI", w));
    KELVA_TRY_ASSIGN(const std::string keys_text, src::read_original_text(source, "KEYS.INI"));
    KELVA_TRY_ASSIGN(const std::string combat_text, src::read_original_text(source, "COMBAT.INI"));
    auto combat = olvex::import::menu_ini::parse_combat_ini(combat_text);
    if (!combat) return combat.error().to_error().context(fmt::format("world {}: parse COMBAT.INI", w));
    if (!combat->kelva_defend_interval) return Error(fmt::format("world {}: COMBAT.INI [misc] kelva_defend_interval", w));

    SceneData doc;
    doc.world = w;
    auto& m = doc.settings;
    const auto& game = system->game;
    const auto& kelva = system->kelva;
    m.standing_height = player->standing_height;
    m.post_collide_height = static_cast<std::uint32_t>(player->post_collide_height);
    m.slide_range = player->slide_range;
    m.slide_speed = game.slide_speed;
    if (game.slide_hurt_height && game.slide_hurt_zap) m.slide_hurt = std::array{*game.slide_hurt_height, *game.slide_hurt_zap};
    m.tap_time = kelva.tap_time;
    if (kelva.sheath_sword_delay) m.sheath_sword_delay = *kelva.sheath_sword_delay == 0 ? 6 : *kelva.sheath_sword_delay;
    m.defend_interval = combat->kelva_defend_interval;
    if (game.swim_depth) m.swim_depth = *game.swim_depth == 0 ? 40 : *game.swim_depth;
    const auto remap = system->system.max_remap_objects;
    m.max_remap_objects = remap && *remap > 32 ? *remap : 32;
    m.turn_speed = static_cast<std::uint32_t>(player->turn_speed);
    m.turn_max_speed = static_cast<std::uint32_t>(player->turn_max_speed);
    m.poly_push_units = static_cast<std::uint32_t>(player->poly_push_units);
    if (kelva.joy_tolerance) {
        auto keys = olvex::import::keys_ini::parse_keys_ini(keys_text);
        if (!keys) return std::move(keys).error().context(fmt::format("world {}: parse KEYS.INI joystick slot", w));
        m.joystick = kelva_assets::player::JoystickSettings{keys->secondary, *kelva.joy_tolerance};
    }

    // The definition file is optional here: without it the metadata has no decoded calls.
    const auto definitions = src::read_script_definitions(source);
    Json metadata = olvex::import::kvx::kvx_metadata(*in.map, definitions ? &*definitions : nullptr);
    const Json* actors = metadata.is_object() ? metadata.find("actors") : nullptr;
    if (!actors || !actors->is_array()) return Error("player export: missing actor table");
    Json player_actors{Json::Array{}};
    for (const Json& a : actors->as_array()) {
        const Json* name = a.is_object() ? a.find("script_name") : nullptr;
        if (name && name->is_string() && name->as_string() == "KELVA") {
            player_actors.push(a);
            break;
        }
    }
    doc.definition.value = Json{Json::Object{}};
    doc.definition.value.set("actors", std::move(player_actors));
    const Json* mpsz = metadata.find("mpsz_entries");
    doc.definition.value.set("mpsz_entries", mpsz ? *mpsz : Json(nullptr));

    if (in.terrain) {
        auto heights = olvex::import::wld::wld_plane(*in.terrain, 0);
        if (!heights) return heights.error().to_error();
        auto textures = olvex::import::wld::wld_plane(*in.terrain, 2);
        if (!textures) return textures.error().to_error();
        if (textures->size() != kelva_assets::player::kGridCells) return Error(fmt::format("world {}: invalid player terrain grid", w));
        std::vector<std::int16_t> grid;
        grid.reserve(heights->size());
        for (std::uint8_t code : *heights) grid.push_back(static_cast<std::int16_t>(-kelva_assets::environment::kEngineHeights[code & 0x7F]));
        doc.heights = std::move(grid);
        KELVA_TRY_ASSIGN(const auto water, kelva_assets::environment::water_grid({}, *textures));
        doc.water = water.animated_vertices;
        doc.terrain_textures = std::move(*textures);
    }

    auto keys = olvex::import::keys_ini::parse_keys_ini(keys_text);
    if (!keys) return std::move(keys).error().context(fmt::format("world {}: parse KEYS.INI", w));
    doc.control_codes = olvex::import::keys_ini::keys_entry_binding(*keys);

    KELVA_TRY_ASSIGN(const std::string surface_text, src::read_original_text(source, "SURFACE.INI"));
    auto surfaces = olvex::import::surface_ini::parse_surface_assignments(surface_text);
    if (!surfaces) return std::move(surfaces).error().context(fmt::format("world {}: parse SURFACE.INI", w));

    auto scene = export_collision_scene(source, w, *in.map, *in.registry);
    if (!scene) return std::move(scene).error().context(fmt::format("world {}: collision export", w));
    // Texture surfaces follow the game's lookup: the first entry of a key wins,
    // nothing after key 0 is seen, and type 0 is no entry.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> pairs;
    for (const auto& a : *surfaces) pairs.emplace_back(a.texture, static_cast<std::uint8_t>(a.surface));
    scene->texture_surfaces = src::surface_types_by_key(pairs);
    doc.collision = std::move(*scene);
    doc.model_radii = in.model_radii;
    KELVA_TRY(kelva_assets::player::validate_scene_data(doc));
    return doc;
}

kelva_base::Status export_player_inputs(const src::OriginalSource& source, const PlayerInputs& inputs, std::string_view scene_file,
                                        src::ExportOutput& output) {
    KELVA_TRY_ASSIGN(const SceneData doc, build_player_document(source, inputs));
    const std::string json = kelva_assets::player::scene_data_json(doc);
    const std::size_t dot = scene_file.find_last_of('.');
    const std::string name = std::string(scene_file.substr(0, dot)) + ".player";
    auto written = output.write(name, kelva_base::Bytes(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    if (!written) return std::move(written).error().context(fmt::format("publish {}", name));
    return {};
}

}  // namespace kelva_assets::player_export
