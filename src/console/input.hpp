#pragma once
// Feeds the keyboard to the console: editing while open, the typed-word buffer
// while closed, F12 to open, Escape or F12 to close. Every line a key queues
// runs at once.
#include <cstdint>
#include <string>
#include <vector>

#include "console/editor.hpp"
#include "engine/ecs_fwd.hpp"
#include "engine/input/keyboard.hpp"

namespace kelva_console::input {

// The editor's name for a physical key; keys it has no use for are Other.
editor::ConsoleKey console_key(kelva_engine::input::KeyCode code);

// The characters a key types: a character key's text, " " for the space key,
// nothing for every other key.
std::string key_text(const kelva_engine::input::LogicalKey& key);

// Makes sure the keyboard message stream exists, also in runs without a window.
void register_keyboard_messages(kelva_engine::App& app);

// The capture step, once a frame in ConsoleInput: reads the keyboard messages
// it has not seen yet and hands them to capture_events.
void capture(kelva_engine::World& world, kelva_engine::Local<std::uint64_t> cursor);

// The capture step over one frame's keyboard messages. When the console opened
// during the frame, the framework's held-key state is cleared.
void capture_events(kelva_engine::World& world, const std::vector<kelva_engine::input::KeyboardInput>& events);

}  // namespace kelva_console::input
