#pragma once
// Keyboard messages: one per key going down (or repeating) or up, with the physical key, the
// key as the layout reads it, and its state. The window writes them in the InputSystems set;
// readers keep their own position in the stream.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ecs_fwd.hpp"
#include "engine/input/button_input.hpp"

namespace kelva_engine::input {

// Physical keys, named by their place on a US keyboard whatever the layout.
#define KELVA_KEY_CODES(X)                                                                                  \
    X(Unidentified)                                                                                         \
    X(KeyA) X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG) X(KeyH) X(KeyI) X(KeyJ) X(KeyK) X(KeyL) X(KeyM) \
    X(KeyN) X(KeyO) X(KeyP) X(KeyQ) X(KeyR) X(KeyS) X(KeyT) X(KeyU) X(KeyV) X(KeyW) X(KeyX) X(KeyY) X(KeyZ) \
    X(Digit0) X(Digit1) X(Digit2) X(Digit3) X(Digit4) X(Digit5) X(Digit6) X(Digit7) X(Digit8) X(Digit9)     \
    X(Backquote) X(Minus) X(Equal) X(BracketLeft) X(BracketRight) X(Backslash) X(Semicolon) X(Quote)         \
    X(Comma) X(Period) X(Slash) X(IntlBackslash)                                                            \
    X(Space) X(Enter) X(Tab) X(Backspace) X(Escape) X(CapsLock) X(ContextMenu)                              \
    X(ShiftLeft) X(ShiftRight) X(ControlLeft) X(ControlRight) X(AltLeft) X(AltRight) X(SuperLeft)           \
    X(SuperRight)                                                                                           \
    X(Insert) X(Delete) X(Home) X(End) X(PageUp) X(PageDown)                                                \
    X(ArrowUp) X(ArrowDown) X(ArrowLeft) X(ArrowRight)                                                      \
    X(NumLock) X(Numpad0) X(Numpad1) X(Numpad2) X(Numpad3) X(Numpad4) X(Numpad5) X(Numpad6) X(Numpad7)     \
    X(Numpad8) X(Numpad9) X(NumpadAdd) X(NumpadSubtract) X(NumpadMultiply) X(NumpadDivide)                  \
    X(NumpadDecimal) X(NumpadEqual) X(NumpadEnter)                                                          \
    X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12) X(F13) X(F14) X(F15) X(F16)  \
    X(F17) X(F18) X(F19) X(F20) X(F21) X(F22) X(F23) X(F24)                                                 \
    X(PrintScreen) X(ScrollLock) X(Pause)

enum class KeyCode : std::uint8_t {
#define KELVA_KEY_ENUM(name) name,
    KELVA_KEY_CODES(KELVA_KEY_ENUM)
#undef KELVA_KEY_ENUM
};

// "KeyA", "Enter", "F12", ...
std::string_view key_code_name(KeyCode code);

// Keys that type no character, as the layout reads them.
enum class NamedKey : std::uint8_t {
    Unidentified,
    Space,
    Enter,
    Tab,
    Backspace,
    Delete,
    Escape,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    Shift,
    Control,
    Alt,
    Super,
    CapsLock,
    NumLock,
    ScrollLock,
    PrintScreen,
    Pause,
    ContextMenu,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
};

// The key as the present layout and modifiers read it: a character key with the text it types,
// a named key, or a key the platform could not identify.
struct LogicalKey {
    enum class Kind : std::uint8_t { Unidentified, Character, Named };
    Kind kind = Kind::Unidentified;
    std::string characters;  // Character keys only (UTF-8)
    NamedKey named = NamedKey::Unidentified;

    static LogicalKey character(std::string text) {
        return LogicalKey{Kind::Character, std::move(text), NamedKey::Unidentified};
    }
    static LogicalKey named_key(NamedKey key) { return LogicalKey{Kind::Named, {}, key}; }
    static LogicalKey unidentified() { return LogicalKey{}; }
    bool is_named(NamedKey key) const { return kind == Kind::Named && named == key; }
    bool operator==(const LogicalKey&) const = default;
};

enum class ButtonState : std::uint8_t { Pressed, Released };

struct KeyboardInput {
    KeyCode key_code = KeyCode::Unidentified;
    LogicalKey logical_key;
    ButtonState state = ButtonState::Pressed;
    bool repeat = false;          // an auto-repeat of a key held down
    std::uint32_t scan_code = 0;  // the platform's code of the physical key

    bool pressed() const { return state == ButtonState::Pressed; }
    bool operator==(const KeyboardInput&) const = default;
};

// Keeps ButtonInput<KeyCode> in step with the frame's keyboard messages. Auto-repeats are not new
// presses, and unidentified keys are not tracked (they would all share one code).
void keyboard_input_system(ResMut<ButtonInput<KeyCode>> keys, MessageReader<KeyboardInput> messages);

}  // namespace kelva_engine::input
