#include "engine/input/module.hpp"

#include "engine/input/keyboard.hpp"

namespace kelva_engine::input {

void InputModule::build(App& app) {
    app.add_message<KeyboardInput>();
    app.init_resource<ButtonInput<KeyCode>>();
    app.add_systems(PreUpdate, KELVA_SYSTEM(kelva_engine::input::keyboard_input_system).in_set(input_systems()));
}

void ensure_input_module(App& app) {
    if (!app.is_module_added<InputModule>()) app.add_module(InputModule{});
}

}  // namespace kelva_engine::input
