#include "world/lifecycle/lifecycle.hpp"

#include <fmt/format.h>

#include "assets/script/loader.hpp"
#include "engine/assets/module.hpp"

namespace kelva_world::lifecycle {

using kelva_engine::Res;
using kelva_engine::ResMut;
using kelva_engine::assets::AssetServer;
using kelva_engine::assets::LoadState;

void WorldPlugin::build(kelva_engine::App& app) {
    kelva_engine::assets::register_loadable_asset<Scripts>(app);
    kelva_engine::assets::register_asset_loader<Scripts>(
        app, std::string(kelva_assets::script::ScriptLoader::type_name),
        {std::string(kelva_assets::script::ScriptLoader::extension)}, &kelva_assets::script::ScriptLoader::load);
    app.init_resource<CurrentScene>();
    app.init_resource<WorldMetadataStatus>();
    app.add_systems(kelva_engine::Update,
                    kelva_engine::chain(KELVA_SYSTEM(kelva_world::lifecycle::commit),
                                        KELVA_SYSTEM(kelva_world::lifecycle::metadata_status))
                        .in_set(world_change_set()));
}

namespace {
// The cache path of one of a world's files. A name that breaks the path's form still gives a
// path (it names no file a load could reach), so a bad name cannot stop the program.
AssetPath world_path(const std::string& world_name, std::string_view extension) {
    const std::string text = fmt::format("cache://{}.{}", world_name, extension);
    auto parsed = kelva_engine::assets::parse_asset_path(text);
    if (parsed.ok()) return *parsed;
    return AssetPath{"cache", fmt::format("{}.{}", world_name, extension), ""};
}
}  // namespace

PreparedWorld load_world_assets(std::string world_name, const AssetServer& server) {
    PreparedWorld out;
    out.animations = server.load<Animations>(world_path(world_name, "animations"));
    out.scripts = server.load<Scripts>(world_path(world_name, "scripts"));
    out.player = world_path(world_name, "player");
    out.scene = world_path(world_name, "glb");
    out.environment = world_path(world_name, "environment");
    out.world_name = std::move(world_name);
    return out;
}

void install_restored_world(PreparedWorld world, kelva_engine::Commands& commands) {
    commands.insert_resource(RestoredWorldIdentity{world});
    commands.insert_resource(std::move(world));
}

void commit(kelva_engine::Commands commands, std::optional<Res<PreparedWorld>> prepared, ResMut<CurrentScene> scene,
            std::optional<Res<RestoredWorldIdentity>> restored) {
    if (!prepared) return;
    if (restored) {
        commands.remove_resource<RestoredWorldIdentity>();
        if ((*restored)->world == **prepared) return;
    }
    if (!prepared->is_changed()) return;
    commands.insert_resource(animation::AnimationRequest{(*prepared)->animations});
    scene.set_changed();
    scene.bypass_change_detection().world_name = (*prepared)->world_name;
    scene.bypass_change_detection().world_number = (*prepared)->world_number;
}

void metadata_status(std::optional<Res<PreparedWorld>> prepared, Res<kelva_engine::assets::Assets<Animations>> animations,
                     Res<AssetServer> server, ResMut<CurrentScene> scene, ResMut<WorldMetadataStatus> status) {
    if (!prepared) return;
    const auto& handle = (*prepared)->animations;
    const Animations* document = handle ? animations->get(handle.id()) : nullptr;
    if (document) {
        if (scene.get().world_number != document->world) scene->world_number = document->world;
        if (status.get().state != WorldMetadataStatus::State::Ready) *status = WorldMetadataStatus{WorldMetadataStatus::State::Ready, {}};
        return;
    }
    WorldMetadataStatus next{WorldMetadataStatus::State::Pending, {}};
    // A fixed handle, or one the server never issued, stays pending.
    if (auto state = server->load_state(handle); state && state->state == LoadState::Failed) {
        next = {WorldMetadataStatus::State::Failed,
                fmt::format("world {} animation metadata: {}", (*prepared)->world_name, state->failure)};
    }
    status.set_if_neq(std::move(next));
}

}  // namespace kelva_world::lifecycle
