#pragma once
// The world lifecycle: a prepared world becomes the current scene, and the load
// of its animations document is followed until its world number is known.
#include <cstdint>
#include <optional>
#include <string>

#include "assets/animation/animations.hpp"
#include "assets/script/scripts_document.hpp"
#include "engine/app/app.hpp"
#include "engine/app/module.hpp"
#include "engine/assets/server.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/schedule.hpp"
#include "world/animation/request.hpp"

namespace kelva_world::lifecycle {

using kelva_assets::animation::Animations;
using kelva_assets::script::Scripts;
using kelva_engine::assets::AssetPath;
using kelva_engine::assets::Handle;

// The prepared set of one world. Equal when every field is: handles by the asset they name.
struct PreparedWorld {
    std::string world_name;
    std::optional<std::uint32_t> world_number;
    Handle<Animations> animations;
    Handle<Scripts> scripts;
    AssetPath player;
    AssetPath scene;
    AssetPath environment;
    bool operator==(const PreparedWorld&) const = default;
};

// The world a restored session has just published; lives until the next commit run.
struct RestoredWorldIdentity {
    PreparedWorld world;
};

struct CurrentScene {
    std::string world_name;
    std::optional<std::uint32_t> world_number;
    bool operator==(const CurrentScene&) const = default;
};

struct WorldMetadataStatus {
    enum class State : std::uint8_t { Idle, Pending, Ready, Failed };
    State state = State::Idle;
    std::string failure;  // Failed only
    bool operator==(const WorldMetadataStatus&) const = default;
};

// Written and read by scene loading, menus, control and sessions; this module leaves them alone.
struct SceneRequest {
    std::string world_name;
};
struct SceneLoadError {
    std::string message;
};
struct PreparationProgress {
    std::string label;
    std::uint64_t step = 0, steps = 0;
};
struct ReloadScene {};
struct WorldPreparationPending {};

inline kelva_engine::SystemSet world_change_set() { return kelva_engine::SystemSet("WorldChange"); }

class WorldPlugin : public kelva_engine::Module {
public:
    void build(kelva_engine::App& app) override;
};

// Starts the loads of a world's two documents and forms its three other paths; never fails:
// a name that makes an unsafe path shows as a failed load.
PreparedWorld load_world_assets(std::string world_name, const kelva_engine::assets::AssetServer& server);

// Publishes a restored world so that the next commit leaves the session's scene and request alone.
void install_restored_world(PreparedWorld world, kelva_engine::Commands& commands);

void commit(kelva_engine::Commands commands, std::optional<kelva_engine::Res<PreparedWorld>> prepared,
            kelva_engine::ResMut<CurrentScene> scene, std::optional<kelva_engine::Res<RestoredWorldIdentity>> restored);

void metadata_status(std::optional<kelva_engine::Res<PreparedWorld>> prepared,
                     kelva_engine::Res<kelva_engine::assets::Assets<Animations>> animations,
                     kelva_engine::Res<kelva_engine::assets::AssetServer> server,
                     kelva_engine::ResMut<CurrentScene> scene, kelva_engine::ResMut<WorldMetadataStatus> status);

}  // namespace kelva_world::lifecycle
