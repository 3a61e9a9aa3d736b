#include "console/input.hpp"

#include "console/dispatch.hpp"

namespace kelva_console::input {

using editor::Console;
using editor::ConsoleKey;

namespace {

// Marks the console changed for the framework's change detection (the panel redraws).
Console* flag_changed(kelva_engine::World& world) { return world.get_resource_mut<Console>(); }

}  // namespace

void capture_events(kelva_engine::World& world, const std::vector<KeyEvent>& events,
                    const std::function<void(kelva_engine::World&)>& reset_keyboard) {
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
    for (const KeyEvent& event : events) {
        console = world.get_resource_mut_untracked<Console>();  // a command may have replaced it
        if (!console) return;
        if (!event.pressed) {
            console->key_latched = false;
            continue;
        }
        if (console->open) {
            const bool closing_key = event.key == ConsoleKey::Escape || event.key == ConsoleKey::F12;
            if (!(event.repeat && closing_key)) {
                flag_changed(world);
                console->handle_key(event.key, event.text);
            }
        } else if (event.key == ConsoleKey::F12 && !event.repeat) {
            flag_changed(world);
            console->typed_buffer.clear();
            console->key_latched = false;
            console->open = true;
        } else if (!event.repeat) {
            flag_changed(world);
            console->handle_typed_key(event.key, event.text);
        }
        drain_pending(world);
    }
    console = world.get_resource_mut_untracked<Console>();
    if (console && !was_open && console->open && reset_keyboard) reset_keyboard(world);
}

void register_keyboard_messages(kelva_engine::App& app) { app.add_message<KeyEvent>(); }

void capture(kelva_engine::World& world, kelva_engine::Local<std::uint64_t> cursor) {
    std::vector<KeyEvent> events;
    if (const auto* messages = world.get_resource<kelva_engine::Messages<KeyEvent>>()) {
        for (const KeyEvent& event : messages->read_from(*cursor)) events.push_back(event);
    }
    const auto* reset = world.get_resource<KeyboardReset>();
    const std::function<void(kelva_engine::World&)> hook = reset ? reset->reset : nullptr;
    capture_events(world, events, hook);
}

}  // namespace kelva_console::input
