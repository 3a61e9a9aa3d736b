#pragma once
// The one primary window of a windowed run, on SDL2.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/window/primary_window.hpp"
#include "base/error.hpp"
#include "engine/input/keyboard.hpp"

union SDL_Event;

namespace kelva_engine::window {

// What one poll of the window system brought.
struct WindowEvents {
    bool close_requested = false;  // the close button, or the window system's close request
    std::vector<input::KeyboardInput> keys;
};

// The physical key of an SDL scan code; Unidentified for codes without a name here.
input::KeyCode key_code_from_scancode(std::int32_t scancode);
// The logical key of an SDL key code: named keys by name, printable characters as character keys
// (the unshifted character of the layout), anything else unidentified.
input::LogicalKey logical_key_from_keycode(std::int32_t keycode);
// Turns a batch of SDL events into keyboard messages, in order. SDL reports the text a key types
// (with shift and the layout applied) as a text event right after the key-down; that text becomes
// the logical key of that press. Named keys keep their name, and a text that follows no key
// press (an input method's composed text) is dropped.
std::vector<input::KeyboardInput> translate_keyboard_events(std::span<const SDL_Event> events);

class NativeWindow {
public:
    // Opens the window described; fails with SDL's message.
    static kelva_base::Result<std::unique_ptr<NativeWindow>> open(const PrimaryWindow& settings);
    ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    // Handles the pending events without waiting.
    WindowEvents poll_events();
    const PrimaryWindow& settings() const { return settings_; }
    // The SDL_Window, opened for Vulkan rendering.
    void* sdl_window() const { return window_; }

private:
    explicit NativeWindow(PrimaryWindow settings) : settings_(std::move(settings)) {}
    PrimaryWindow settings_;
    void* window_ = nullptr;  // SDL_Window
    unsigned id_ = 0;
};

}  // namespace kelva_engine::window
