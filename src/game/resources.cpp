#include "game/resources.hpp"

#include "engine/ecs.hpp"
#include "game/cheats.hpp"
#include "game/fidelity.hpp"
#include "game/preferences.hpp"
#include "game/random.hpp"
#include "game/state.hpp"

namespace kelva_game {

void register_app_state(kelva_engine::App& app) {
    if (app.world().contains_resource<kelva_engine::State<AppState>>()) return;
    app.init_state<AppState>();
}

void init_game_resources(kelva_engine::App& app) {
    app.init_resource<preferences::Preferences>();
    app.init_resource<MovieUnlocks>();
    app.init_resource<EngineRandom>();
    app.init_resource<cheats::Cheats>();
    app.init_resource<cheats::CheatTransfer>();
    app.init_resource<fidelity::Fidelity>();
}

}  // namespace kelva_game
