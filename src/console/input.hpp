#pragma once
// Feeds the keyboard to the console: editing while open, the typed-word buffer
// while closed, F12 to open, Escape or F12 to close. Every line a key queues
// runs at once.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/editor.hpp"
#include "engine/ecs.hpp"

namespace kelva_console::input {

// One keyboard message as the console sees it.
struct KeyEvent {
    editor::ConsoleKey key = editor::ConsoleKey::Other;
    std::string text;  // the characters the key types (" " for the space key)
    bool pressed = true;
    bool repeat = false;
};

// Clears the framework's held keys; inserted by the application's input wiring.
struct KeyboardReset {
    std::function<void(kelva_engine::World&)> reset;
};

// Makes sure the keyboard message stream exists, also in runs without a window.
void register_keyboard_messages(kelva_engine::App& app);

// The capture step, once a frame in ConsoleInput: reads the unread keyboard
// messages and hands them to capture_events.
void capture(kelva_engine::World& world, kelva_engine::Local<std::uint64_t> cursor);

// The capture step over one frame's keyboard messages. `reset_keyboard` clears
// the framework's held keys; it runs when the console opened during the frame.
void capture_events(kelva_engine::World& world, const std::vector<KeyEvent>& events,
                    const std::function<void(kelva_engine::World&)>& reset_keyboard);

}  // namespace kelva_console::input
