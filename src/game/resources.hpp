#pragma once
// Puts the game-wide state into an application.
#include "engine/ecs_fwd.hpp"

namespace kelva_game {

// The application state machine, starting in Selecting unless a state was
// inserted already; entities can be tied to a state with DespawnOnExit /
// DespawnOnEnter.
void register_app_state(kelva_engine::App& app);

// Preferences, MovieUnlocks, EngineRandom, Cheats, CheatTransfer and Fidelity,
// each from its default and only when absent.
void init_game_resources(kelva_engine::App& app);

}  // namespace kelva_game
