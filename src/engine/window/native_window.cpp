#include "engine/window/native_window.hpp"

#include "base/utf8.hpp"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace kelva_engine::window {

using kelva_engine::input::ButtonState;
using kelva_engine::input::KeyboardInput;
using kelva_engine::input::KeyCode;
using kelva_engine::input::LogicalKey;
using kelva_engine::input::NamedKey;

KeyCode key_code_from_scancode(std::int32_t scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KeyA) + (scancode - SDL_SCANCODE_A));
    // SDL orders the digit row 1..9, 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit1) + (scancode - SDL_SCANCODE_1));
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (scancode - SDL_SCANCODE_F1));
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F13) + (scancode - SDL_SCANCODE_F13));
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Numpad1) + (scancode - SDL_SCANCODE_KP_1));
    switch (scancode) {
        case SDL_SCANCODE_0: return KeyCode::Digit0;
        case SDL_SCANCODE_RETURN: return KeyCode::Enter;
        case SDL_SCANCODE_RETURN2: return KeyCode::Enter;
        case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
        case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
        case SDL_SCANCODE_TAB: return KeyCode::Tab;
        case SDL_SCANCODE_SPACE: return KeyCode::Space;
        case SDL_SCANCODE_MINUS: return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS: return KeyCode::Equal;
        case SDL_SCANCODE_LEFTBRACKET: return KeyCode::BracketLeft;
        case SDL_SCANCODE_RIGHTBRACKET: return KeyCode::BracketRight;
        // The ISO key left of Enter sits where the US backslash is.
        case SDL_SCANCODE_BACKSLASH: return KeyCode::Backslash;
        case SDL_SCANCODE_NONUSHASH: return KeyCode::Backslash;
        case SDL_SCANCODE_SEMICOLON: return KeyCode::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return KeyCode::Quote;
        case SDL_SCANCODE_GRAVE: return KeyCode::Backquote;
        case SDL_SCANCODE_COMMA: return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD: return KeyCode::Period;
        case SDL_SCANCODE_SLASH: return KeyCode::Slash;
        case SDL_SCANCODE_NONUSBACKSLASH: return KeyCode::IntlBackslash;
        case SDL_SCANCODE_CAPSLOCK: return KeyCode::CapsLock;
        case SDL_SCANCODE_APPLICATION: return KeyCode::ContextMenu;
        case SDL_SCANCODE_PRINTSCREEN: return KeyCode::PrintScreen;
        case SDL_SCANCODE_SCROLLLOCK: return KeyCode::ScrollLock;
        case SDL_SCANCODE_PAUSE: return KeyCode::Pause;
        case SDL_SCANCODE_INSERT: return KeyCode::Insert;
        case SDL_SCANCODE_DELETE: return KeyCode::Delete;
        case SDL_SCANCODE_HOME: return KeyCode::Home;
        case SDL_SCANCODE_END: return KeyCode::End;
        case SDL_SCANCODE_PAGEUP: return KeyCode::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return KeyCode::PageDown;
        case SDL_SCANCODE_UP: return KeyCode::ArrowUp;
        case SDL_SCANCODE_DOWN: return KeyCode::ArrowDown;
        case SDL_SCANCODE_LEFT: return KeyCode::ArrowLeft;
        case SDL_SCANCODE_RIGHT: return KeyCode::ArrowRight;
        case SDL_SCANCODE_NUMLOCKCLEAR: return KeyCode::NumLock;
        case SDL_SCANCODE_KP_0: return KeyCode::Numpad0;
        case SDL_SCANCODE_KP_DIVIDE: return KeyCode::NumpadDivide;
        case SDL_SCANCODE_KP_MULTIPLY: return KeyCode::NumpadMultiply;
        case SDL_SCANCODE_KP_MINUS: return KeyCode::NumpadSubtract;
        case SDL_SCANCODE_KP_PLUS: return KeyCode::NumpadAdd;
        case SDL_SCANCODE_KP_ENTER: return KeyCode::NumpadEnter;
        case SDL_SCANCODE_KP_PERIOD: return KeyCode::NumpadDecimal;
        case SDL_SCANCODE_KP_EQUALS: return KeyCode::NumpadEqual;
        case SDL_SCANCODE_LCTRL: return KeyCode::ControlLeft;
        case SDL_SCANCODE_RCTRL: return KeyCode::ControlRight;
        case SDL_SCANCODE_LSHIFT: return KeyCode::ShiftLeft;
        case SDL_SCANCODE_RSHIFT: return KeyCode::ShiftRight;
        case SDL_SCANCODE_LALT: return KeyCode::AltLeft;
        case SDL_SCANCODE_RALT: return KeyCode::AltRight;
        case SDL_SCANCODE_LGUI: return KeyCode::SuperLeft;
        case SDL_SCANCODE_RGUI: return KeyCode::SuperRight;
        default: return KeyCode::Unidentified;
    }
}

namespace {

std::string utf8_of(std::uint32_t cp) {
    std::string out;
    kelva_base::append_utf8(out, static_cast<char32_t>(cp));
    return out;
}

std::optional<NamedKey> named_key_of(std::int32_t keycode) {
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
        return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (keycode - SDLK_F1));
    if (keycode >= SDLK_F13 && keycode <= SDLK_F24)
        return static_cast<NamedKey>(static_cast<int>(NamedKey::F13) + (keycode - SDLK_F13));
    switch (keycode) {
        case SDLK_SPACE: return NamedKey::Space;
        case SDLK_RETURN: return NamedKey::Enter;
        case SDLK_RETURN2: return NamedKey::Enter;
        case SDLK_KP_ENTER: return NamedKey::Enter;
        case SDLK_TAB: return NamedKey::Tab;
        case SDLK_BACKSPACE: return NamedKey::Backspace;
        case SDLK_DELETE: return NamedKey::Delete;
        case SDLK_ESCAPE: return NamedKey::Escape;
        case SDLK_INSERT: return NamedKey::Insert;
        case SDLK_HOME: return NamedKey::Home;
        case SDLK_END: return NamedKey::End;
        case SDLK_PAGEUP: return NamedKey::PageUp;
        case SDLK_PAGEDOWN: return NamedKey::PageDown;
        case SDLK_UP: return NamedKey::ArrowUp;
        case SDLK_DOWN: return NamedKey::ArrowDown;
        case SDLK_LEFT: return NamedKey::ArrowLeft;
        case SDLK_RIGHT: return NamedKey::ArrowRight;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return NamedKey::Shift;
        case SDLK_LCTRL: case SDLK_RCTRL: return NamedKey::Control;
        case SDLK_LALT: case SDLK_RALT: return NamedKey::Alt;
        case SDLK_LGUI: case SDLK_RGUI: return NamedKey::Super;
        case SDLK_CAPSLOCK: return NamedKey::CapsLock;
        case SDLK_NUMLOCKCLEAR: return NamedKey::NumLock;
        case SDLK_SCROLLLOCK: return NamedKey::ScrollLock;
        case SDLK_PRINTSCREEN: return NamedKey::PrintScreen;
        case SDLK_PAUSE: return NamedKey::Pause;
        case SDLK_APPLICATION: return NamedKey::ContextMenu;
        default: return std::nullopt;
    }
}

}  // namespace

LogicalKey logical_key_from_keycode(std::int32_t keycode) {
    if (auto named = named_key_of(keycode)) return LogicalKey::named_key(*named);
    // Key codes without the scan-code bit are the Unicode character the key types unshifted.
    if ((keycode & SDLK_SCANCODE_MASK) != 0 || keycode < 0x20 || keycode == 0x7F) return LogicalKey::unidentified();
    const auto cp = static_cast<std::uint32_t>(keycode);
    if ((cp >= 0x80 && cp < 0xA0) || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) return LogicalKey::unidentified();
    return LogicalKey::character(utf8_of(cp));
}

std::vector<KeyboardInput> translate_keyboard_events(std::span<const SDL_Event> events) {
    std::vector<KeyboardInput> out;
    bool takes_text = false;    // the last message is a press that may carry the text that follows
    bool text_attached = false;
    for (const SDL_Event& e : events) {
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            KeyboardInput m;
            m.key_code = key_code_from_scancode(e.key.keysym.scancode);
            m.logical_key = logical_key_from_keycode(e.key.keysym.sym);
            m.state = e.type == SDL_KEYDOWN ? ButtonState::Pressed : ButtonState::Released;
            m.repeat = e.key.repeat != 0;
            m.scan_code = static_cast<std::uint32_t>(e.key.keysym.scancode);
            takes_text = m.pressed() && m.logical_key.kind != LogicalKey::Kind::Named;
            text_attached = false;
            out.push_back(std::move(m));
        } else if (e.type == SDL_TEXTINPUT) {
            if (!takes_text) continue;
            std::string text(e.text.text, strnlen(e.text.text, sizeof e.text.text));
            if (text.empty()) continue;
            LogicalKey& key = out.back().logical_key;
            if (text_attached) key.characters += text;
            else key = LogicalKey::character(std::move(text));
            text_attached = true;
        }
    }
    return out;
}

kelva_base::Result<std::unique_ptr<NativeWindow>> NativeWindow::open(const PrimaryWindow& settings) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return kelva_base::Error(SDL_GetError()).context("opening the window system");
    // With no display answering, SDL quietly falls back to a driver that shows nothing; a
    // windowed run without a window would then run unseen. Only an explicit choice of such a
    // driver is honoured.
    if (const char* driver = SDL_GetCurrentVideoDriver()) {
        std::string_view name = driver;
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        if ((name == "offscreen" || name == "dummy") && !(chosen && name == chosen)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            const char* display = std::getenv("DISPLAY");
            std::string which = display ? "DISPLAY is \"" + std::string(display) + "\"" : "DISPLAY is not set";
            return kelva_base::Error("no display to open the window on (" + which +
                                     "); use --headless to run without a window");
        }
    }
    std::unique_ptr<NativeWindow> w(new NativeWindow(settings));
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_VULKAN;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    // SDL takes int sizes; larger requests are the window system's business, so clamp them.
    auto to_int = [](std::uint32_t v) { return static_cast<int>(v > 0x7FFFFFFFu ? 0x7FFFFFFFu : v); };
    SDL_Window* window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          to_int(settings.width), to_int(settings.height), flags);
    if (!window) {
        kelva_base::Error e = kelva_base::Error(SDL_GetError()).context("creating the window for Vulkan rendering");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return e;
    }
    SDL_SetWindowMinimumSize(window, to_int(settings.min_width), to_int(settings.min_height));
    w->window_ = window;
    w->id_ = SDL_GetWindowID(window);
    // Text events give the characters keys type with shift and the layout applied.
    SDL_StartTextInput();
    return w;
}

NativeWindow::~NativeWindow() {
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

WindowEvents NativeWindow::poll_events() {
    WindowEvents out;
    std::vector<SDL_Event> keyboard;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) out.close_requested = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == id_)
            out.close_requested = true;
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT) keyboard.push_back(e);
    }
    out.keys = translate_keyboard_events(keyboard);
    return out;
}

}  // namespace kelva_engine::window
