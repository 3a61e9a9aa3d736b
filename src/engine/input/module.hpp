#pragma once
// The input module: the keyboard message stream, the held-key state and the InputSystems set in
// which the window turns its events into input and the state follows the messages.
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/ecs/schedule.hpp"

namespace kelva_engine::input {

inline constexpr std::string_view kInputSystems = "InputSystems";
inline SystemSet input_systems() { return SystemSet(std::string(kInputSystems)); }

struct InputModule : Module {
    void build(App& app) override;
};

// Adds the input module unless the app already has it.
void ensure_input_module(App& app);

}  // namespace kelva_engine::input
