// labels: engine
// SDL's keyboard events turned into the engine's keyboard messages, without a window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/window/native_window.hpp"
#include "fixtures/keyboard_print.hpp"

using namespace kelva_engine::input;
using kelva_engine::window::key_code_from_scancode;
using kelva_engine::window::logical_key_from_keycode;
using kelva_engine::window::translate_keyboard_events;


namespace {

SDL_Event key_event(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event down(SDL_Scancode scancode, SDL_Keycode sym, bool repeat = false) {
    return key_event(SDL_KEYDOWN, scancode, sym, repeat);
}
SDL_Event up(SDL_Scancode scancode, SDL_Keycode sym) { return key_event(SDL_KEYUP, scancode, sym); }

SDL_Event text_event(const std::string& text) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    e.text.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, text.data(), std::min(text.size(), sizeof e.text.text));
    return e;
}

TEST(WindowKeys, PhysicalKeysFromScanCodes) {
    const std::vector<std::pair<SDL_Scancode, KeyCode>> cases = {
        {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace}, {SDL_SCANCODE_RETURN, KeyCode::Enter},
        {SDL_SCANCODE_KP_ENTER, KeyCode::NumpadEnter}, {SDL_SCANCODE_TAB, KeyCode::Tab},
        {SDL_SCANCODE_DELETE, KeyCode::Delete},       {SDL_SCANCODE_HOME, KeyCode::Home},
        {SDL_SCANCODE_END, KeyCode::End},             {SDL_SCANCODE_PAGEDOWN, KeyCode::PageDown},
        {SDL_SCANCODE_PAGEUP, KeyCode::PageUp},       {SDL_SCANCODE_DOWN, KeyCode::ArrowDown},
        {SDL_SCANCODE_UP, KeyCode::ArrowUp},          {SDL_SCANCODE_LEFT, KeyCode::ArrowLeft},
        {SDL_SCANCODE_RIGHT, KeyCode::ArrowRight},    {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
        {SDL_SCANCODE_F12, KeyCode::F12},             {SDL_SCANCODE_F1, KeyCode::F1},
        {SDL_SCANCODE_F13, KeyCode::F13},             {SDL_SCANCODE_F24, KeyCode::F24},
        {SDL_SCANCODE_A, KeyCode::KeyA},              {SDL_SCANCODE_M, KeyCode::KeyM},
        {SDL_SCANCODE_Z, KeyCode::KeyZ},              {SDL_SCANCODE_1, KeyCode::Digit1},
        {SDL_SCANCODE_9, KeyCode::Digit9},            {SDL_SCANCODE_0, KeyCode::Digit0},
        {SDL_SCANCODE_SPACE, KeyCode::Space},         {SDL_SCANCODE_GRAVE, KeyCode::Backquote},
        {SDL_SCANCODE_NONUSHASH, KeyCode::Backslash}, {SDL_SCANCODE_NONUSBACKSLASH, KeyCode::IntlBackslash},
        {SDL_SCANCODE_KP_1, KeyCode::Numpad1},        {SDL_SCANCODE_KP_9, KeyCode::Numpad9},
        {SDL_SCANCODE_KP_0, KeyCode::Numpad0},        {SDL_SCANCODE_KP_PERIOD, KeyCode::NumpadDecimal},
        {SDL_SCANCODE_LSHIFT, KeyCode::ShiftLeft},    {SDL_SCANCODE_RGUI, KeyCode::SuperRight},
        {SDL_SCANCODE_UNKNOWN, KeyCode::Unidentified}, {SDL_SCANCODE_MUTE, KeyCode::Unidentified},
        {SDL_NUM_SCANCODES, KeyCode::Unidentified},
        // Past the table, yet a value the type holds: -1 would be no SDL_Scancode at all.
        {static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 1), KeyCode::Unidentified},
    };
    for (const auto& [scancode, code] : cases)
        EXPECT_EQ(key_code_name(key_code_from_scancode(scancode)), key_code_name(code)) << scancode;
}

TEST(WindowKeys, LogicalKeysFromKeyCodes) {
    const std::vector<std::pair<SDL_Keycode, LogicalKey>> cases = {
        {SDLK_a, LogicalKey::character("a")},
        {SDLK_1, LogicalKey::character("1")},
        {SDLK_COMMA, LogicalKey::character(",")},
        {SDLK_SPACE, LogicalKey::named_key(NamedKey::Space)},
        {SDLK_RETURN, LogicalKey::named_key(NamedKey::Enter)},
        {SDLK_KP_ENTER, LogicalKey::named_key(NamedKey::Enter)},
        {SDLK_TAB, LogicalKey::named_key(NamedKey::Tab)},
        {SDLK_BACKSPACE, LogicalKey::named_key(NamedKey::Backspace)},
        {SDLK_DELETE, LogicalKey::named_key(NamedKey::Delete)},
        {SDLK_ESCAPE, LogicalKey::named_key(NamedKey::Escape)},
        {SDLK_F12, LogicalKey::named_key(NamedKey::F12)},
        {SDLK_F24, LogicalKey::named_key(NamedKey::F24)},
        {SDLK_LEFT, LogicalKey::named_key(NamedKey::ArrowLeft)},
        {SDLK_RSHIFT, LogicalKey::named_key(NamedKey::Shift)},
        // A layout whose key types a non-ASCII letter unshifted.
        {0xE9, LogicalKey::character("\xC3\xA9")},
        {0x20AC, LogicalKey::character("\xE2\x82\xAC")},
        // Keys without a character or a name here.
        {SDLK_KP_1, LogicalKey::unidentified()},
        {SDLK_MUTE, LogicalKey::unidentified()},
        {SDLK_UNKNOWN, LogicalKey::unidentified()},
        {0x1F, LogicalKey::unidentified()},
        {0x85, LogicalKey::unidentified()},
        {0xD800, LogicalKey::unidentified()},
        {0x110000, LogicalKey::unidentified()},
        {-5, LogicalKey::unidentified()},
    };
    for (const auto& [sym, logical] : cases) EXPECT_EQ(logical_key_from_keycode(sym), logical) << sym;
}

TEST(WindowKeys, PressesTakeTheTextTheyType) {
    const std::vector<SDL_Event> events = {
        down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT),
        down(SDL_SCANCODE_A, SDLK_a),
        text_event("A"),
        up(SDL_SCANCODE_A, SDLK_a),
        down(SDL_SCANCODE_SLASH, SDLK_SLASH),
        text_event("?"),
        down(SDL_SCANCODE_SLASH, SDLK_SLASH, true),
        text_event("?"),
        up(SDL_SCANCODE_SLASH, SDLK_SLASH),
        up(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT),
    };
    const auto out = translate_keyboard_events(events);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0], (KeyboardInput{KeyCode::ShiftLeft, LogicalKey::named_key(NamedKey::Shift), ButtonState::Pressed,
                                     false, SDL_SCANCODE_LSHIFT}));
    EXPECT_EQ(out[1], (KeyboardInput{KeyCode::KeyA, LogicalKey::character("A"), ButtonState::Pressed, false,
                                     SDL_SCANCODE_A}));
    // A release carries the unshifted character and no text event.
    EXPECT_EQ(out[2], (KeyboardInput{KeyCode::KeyA, LogicalKey::character("a"), ButtonState::Released, false,
                                     SDL_SCANCODE_A}));
    EXPECT_EQ(out[3].logical_key, LogicalKey::character("?"));
    EXPECT_FALSE(out[3].repeat);
    EXPECT_EQ(out[4].logical_key, LogicalKey::character("?"));
    EXPECT_TRUE(out[4].repeat);
    EXPECT_EQ(out[5].state, ButtonState::Released);
    EXPECT_EQ(out[6].key_code, KeyCode::ShiftLeft);
}

TEST(WindowKeys, TextGoesOnlyToThePressBeforeIt) {
    const std::vector<SDL_Event> events = {
        // Composed text with no key press before it.
        text_event("x"),
        // Space stays the named key although it types a blank.
        down(SDL_SCANCODE_SPACE, SDLK_SPACE),
        text_event(" "),
        // A key-pad digit: no character of its own, the text gives it one.
        down(SDL_SCANCODE_KP_7, SDLK_KP_7),
        text_event("7"),
        // A dead key types nothing; the next key types the composed letter, in two pieces.
        down(SDL_SCANCODE_LEFTBRACKET, 0),
        down(SDL_SCANCODE_E, SDLK_e),
        text_event("\xC3"),
        text_event("\xA9"),
        // Text after a release belongs to no key.
        up(SDL_SCANCODE_E, SDLK_e),
        text_event("y"),
        // A key without text keeps its unshifted character.
        down(SDL_SCANCODE_C, SDLK_c),
    };
    const auto out = translate_keyboard_events(events);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].logical_key, LogicalKey::named_key(NamedKey::Space));
    EXPECT_EQ(out[1].key_code, KeyCode::Numpad7);
    EXPECT_EQ(out[1].logical_key, LogicalKey::character("7"));
    EXPECT_EQ(out[2].key_code, KeyCode::BracketLeft);
    EXPECT_EQ(out[2].logical_key, LogicalKey::unidentified());
    EXPECT_EQ(out[3].logical_key, LogicalKey::character("\xC3\xA9"));
    EXPECT_EQ(out[4].logical_key, LogicalKey::character("e"));
    EXPECT_EQ(out[5].logical_key, LogicalKey::character("c"));
}

TEST(WindowKeys, FullTextEventWithoutTerminator) {
    SDL_Event full = text_event("");
    std::memset(full.text.text, 'q', sizeof full.text.text);
    const std::vector<SDL_Event> events = {down(SDL_SCANCODE_Q, SDLK_q), full};
    const auto out = translate_keyboard_events(events);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].logical_key.characters, std::string(sizeof full.text.text, 'q'));
}

}  // namespace
