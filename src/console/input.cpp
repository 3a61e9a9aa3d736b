#include "console/input.hpp"

#include "console/dispatch.hpp"

namespace kelva_console::input {

using editor::Console;
using editor::ConsoleKey;
using kelva_engine::input::ButtonInput;
using kelva_engine::input::KeyboardInput;
using kelva_engine::input::KeyCode;
using kelva_engine::input::LogicalKey;
using kelva_engine::input::NamedKey;

ConsoleKey console_key(KeyCode code) {
    switch (code) {
        case KeyCode::Backspace: return ConsoleKey::Backspace;
        case KeyCode::Enter: return ConsoleKey::Enter;
        case KeyCode::NumpadEnter: return ConsoleKey::NumpadEnter;
        case KeyCode::Tab: return ConsoleKey::Tab;
        case KeyCode::Delete: return ConsoleKey::Delete;
        case KeyCode::Home: return ConsoleKey::Home;
        case KeyCode::End: return ConsoleKey::End;
        case KeyCode::PageDown: return ConsoleKey::PageDown;
        case KeyCode::PageUp: return ConsoleKey::PageUp;
        case KeyCode::ArrowDown: return ConsoleKey::ArrowDown;
        case KeyCode::ArrowUp: return ConsoleKey::ArrowUp;
        case KeyCode::ArrowLeft: return ConsoleKey::ArrowLeft;
        case KeyCode::ArrowRight: return ConsoleKey::ArrowRight;
        case KeyCode::Escape: return ConsoleKey::Escape;
        case KeyCode::F12: return ConsoleKey::F12;
        default: return ConsoleKey::Other;
    }
}

std::string key_text(const LogicalKey& key) {
    if (key.kind == LogicalKey::Kind::Character) return key.characters;
    if (key.is_named(NamedKey::Space)) return " ";
    return {};
}

namespace {

// Marks the console changed for the framework's change detection (the panel redraws).
Console* flag_changed(kelva_engine::World& world) { return world.get_resource_mut<Console>(); }

}  // namespace

void capture_events(kelva_engine::World& world, const std::vector<KeyboardInput>& events) {
    Console* console = world.get_resource_mut_untracked<Console>();
    if (!console) return;
    if (!console->enabled || console->blocked) {
        console->open = false;
        console->typed_buffer.clear();
        console->key_latched = false;
        flag_changed(world);
        return;  // the frame's keys are consumed without effect
    }
    if (console->dirty) {
        flag_changed(world);
        console->dirty = false;
    }
    const bool was_open = console->open;
    for (const KeyboardInput& event : events) {
        console = world.get_resource_mut_untracked<Console>();  // a command may have replaced it
        if (!console) return;
        if (!event.pressed()) {
            console->key_latched = false;
            continue;
        }
        const ConsoleKey key = console_key(event.key_code);
        if (console->open) {
            const bool closing_key = key == ConsoleKey::Escape || key == ConsoleKey::F12;
            if (!(event.repeat && closing_key)) {
                flag_changed(world);
                console->handle_key(key, key_text(event.logical_key));
            }
        } else if (key == ConsoleKey::F12 && !event.repeat) {
            flag_changed(world);
            console->typed_buffer.clear();
            console->key_latched = false;
            console->open = true;
        } else if (!event.repeat) {
            flag_changed(world);
            console->handle_typed_key(key, key_text(event.logical_key));
        }
        drain_pending(world);
    }
    // The keys that opened the console are not for the game.
    console = world.get_resource_mut_untracked<Console>();
    if (console && !was_open && console->open) {
        if (auto* keys = world.get_resource_mut<ButtonInput<KeyCode>>()) keys->reset_all();
    }
}

void register_keyboard_messages(kelva_engine::App& app) { app.add_message<KeyboardInput>(); }

void capture(kelva_engine::World& world, kelva_engine::Local<std::uint64_t> cursor) {
    // Copied first: a command run by a key may write keyboard messages itself.
    std::vector<KeyboardInput> events;
    if (const auto* messages = world.get_resource<kelva_engine::Messages<KeyboardInput>>()) {
        for (const KeyboardInput& event : messages->read_from(*cursor)) events.push_back(event);
    }
    capture_events(world, events);
}

}  // namespace kelva_console::input
