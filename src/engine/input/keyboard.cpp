#include "engine/input/keyboard.hpp"

#include "engine/ecs/system.hpp"

#include <array>

namespace kelva_engine::input {

namespace {

constexpr std::array kKeyNames = {
#define KELVA_KEY_NAME(name) std::string_view(#name),
    KELVA_KEY_CODES(KELVA_KEY_NAME)
#undef KELVA_KEY_NAME
};

}  // namespace

std::string_view key_code_name(KeyCode code) {
    auto i = static_cast<std::size_t>(code);
    return i < kKeyNames.size() ? kKeyNames[i] : kKeyNames[0];
}

void keyboard_input_system(ResMut<ButtonInput<KeyCode>> keys, MessageReader<KeyboardInput> messages) {
    // Clearing the per-frame lists alone is no change worth reporting.
    keys.bypass_change_detection().clear();
    for (const KeyboardInput& m : messages.read()) {
        if (m.key_code == KeyCode::Unidentified) continue;
        if (m.pressed()) {
            if (!m.repeat) keys->press(m.key_code);
        } else {
            keys->release(m.key_code);
        }
    }
}

}  // namespace kelva_engine::input
