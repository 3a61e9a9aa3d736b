// labels: engine
#include "engine/ecs.hpp"
#include "engine/input/keyboard.hpp"
#include "engine/input/module.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kelva_engine;
using namespace kelva_engine::input;

namespace {

KeyboardInput key(KeyCode code, ButtonState state = ButtonState::Pressed, bool repeat = false) {
    return KeyboardInput{code, LogicalKey::unidentified(), state, repeat, 0};
}

TEST(ButtonInput, PressesReleasesAndFrames) {
    ButtonInput<KeyCode> keys;
    keys.press(KeyCode::KeyA);
    keys.press(KeyCode::KeyB);
    EXPECT_TRUE(keys.pressed(KeyCode::KeyA));
    EXPECT_TRUE(keys.just_pressed(KeyCode::KeyA));
    EXPECT_FALSE(keys.just_released(KeyCode::KeyA));
    EXPECT_EQ(keys.get_pressed(), (std::vector<KeyCode>{KeyCode::KeyA, KeyCode::KeyB}));

    // A new frame: held keys stay held but are no longer new.
    keys.clear();
    EXPECT_TRUE(keys.pressed(KeyCode::KeyA));
    EXPECT_FALSE(keys.just_pressed(KeyCode::KeyA));
    // Pressing a held key again is not a new press.
    keys.press(KeyCode::KeyA);
    EXPECT_FALSE(keys.just_pressed(KeyCode::KeyA));
    EXPECT_EQ(keys.get_pressed().size(), 2u);

    keys.release(KeyCode::KeyA);
    EXPECT_FALSE(keys.pressed(KeyCode::KeyA));
    EXPECT_TRUE(keys.just_released(KeyCode::KeyA));
    // Releasing a key that is not held changes nothing.
    keys.release(KeyCode::KeyC);
    EXPECT_FALSE(keys.just_released(KeyCode::KeyC));

    // Down and up within one frame: both are seen, and the key is not held.
    keys.press(KeyCode::KeyD);
    keys.release(KeyCode::KeyD);
    EXPECT_TRUE(keys.just_pressed(KeyCode::KeyD));
    EXPECT_TRUE(keys.just_released(KeyCode::KeyD));
    EXPECT_FALSE(keys.pressed(KeyCode::KeyD));

    keys.reset_all();
    EXPECT_TRUE(keys.get_pressed().empty());
    EXPECT_FALSE(keys.pressed(KeyCode::KeyB));
    EXPECT_FALSE(keys.just_released(KeyCode::KeyA));
    EXPECT_FALSE(keys.just_pressed(KeyCode::KeyD));
}

TEST(KeyCode, NamesArePhysicalKeyNames) {
    const std::vector<std::pair<KeyCode, std::string>> cases = {
        {KeyCode::Backspace, "Backspace"}, {KeyCode::Enter, "Enter"},     {KeyCode::NumpadEnter, "NumpadEnter"},
        {KeyCode::Tab, "Tab"},             {KeyCode::Delete, "Delete"},   {KeyCode::Home, "Home"},
        {KeyCode::End, "End"},             {KeyCode::PageDown, "PageDown"}, {KeyCode::PageUp, "PageUp"},
        {KeyCode::ArrowDown, "ArrowDown"}, {KeyCode::ArrowUp, "ArrowUp"}, {KeyCode::ArrowLeft, "ArrowLeft"},
        {KeyCode::ArrowRight, "ArrowRight"}, {KeyCode::Escape, "Escape"}, {KeyCode::F12, "F12"},
        {KeyCode::KeyA, "KeyA"},           {KeyCode::KeyZ, "KeyZ"},       {KeyCode::Digit0, "Digit0"},
        {KeyCode::Digit9, "Digit9"},       {KeyCode::Space, "Space"},     {KeyCode::Numpad5, "Numpad5"},
        {KeyCode::Unidentified, "Unidentified"}, {KeyCode::Pause, "Pause"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(key_code_name(code), name);

    // Every code has its own name; a value past the list reads as unidentified.
    std::set<std::string_view> seen;
    const int last = static_cast<int>(KeyCode::Pause);
    for (int i = 0; i <= last; ++i) EXPECT_TRUE(seen.insert(key_code_name(static_cast<KeyCode>(i))).second) << i;
    EXPECT_EQ(key_code_name(static_cast<KeyCode>(last + 1)), "Unidentified");
}

struct KeyboardApp {
    kelva_engine_test::LogCapture log;
    App app;
    KeyboardApp() { app.add_module(InputModule{}); }
    void send(KeyboardInput m) { ASSERT_TRUE(app.world().write_message(std::move(m))); }
    const ButtonInput<KeyCode>& keys() { return app.world().resource<ButtonInput<KeyCode>>(); }
};

TEST(InputModule, KeyboardStateFollowsTheMessages) {
    KeyboardApp t;
    t.send(key(KeyCode::KeyW));
    t.send(key(KeyCode::Space));
    t.send(key(KeyCode::Space, ButtonState::Released));
    t.app.update();
    EXPECT_TRUE(t.keys().pressed(KeyCode::KeyW));
    EXPECT_TRUE(t.keys().just_pressed(KeyCode::KeyW));
    EXPECT_TRUE(t.keys().just_pressed(KeyCode::Space));
    EXPECT_TRUE(t.keys().just_released(KeyCode::Space));
    EXPECT_FALSE(t.keys().pressed(KeyCode::Space));

    // The next frame reads each message once: W is held, nothing is new.
    t.app.update();
    EXPECT_TRUE(t.keys().pressed(KeyCode::KeyW));
    EXPECT_FALSE(t.keys().just_pressed(KeyCode::KeyW));
    EXPECT_FALSE(t.keys().just_released(KeyCode::Space));

    t.send(key(KeyCode::KeyW, ButtonState::Released));
    t.app.update();
    EXPECT_FALSE(t.keys().pressed(KeyCode::KeyW));
    EXPECT_TRUE(t.keys().just_released(KeyCode::KeyW));
}

TEST(InputModule, RepeatsAndUnidentifiedKeysAreNotPresses) {
    KeyboardApp t;
    t.send(key(KeyCode::KeyA));
    t.app.update();
    // Someone forgot the held keys (the console does when it opens); the repeats do not bring A back.
    t.app.world().resource<ButtonInput<KeyCode>>().reset_all();
    t.send(key(KeyCode::KeyA, ButtonState::Pressed, true));
    t.send(key(KeyCode::Unidentified));
    t.app.update();
    EXPECT_FALSE(t.keys().pressed(KeyCode::KeyA));
    EXPECT_FALSE(t.keys().just_pressed(KeyCode::KeyA));
    EXPECT_TRUE(t.keys().get_pressed().empty());
    // Its release is no news either.
    t.send(key(KeyCode::KeyA, ButtonState::Released));
    t.app.update();
    EXPECT_FALSE(t.keys().just_released(KeyCode::KeyA));
    // A fresh press counts again.
    t.send(key(KeyCode::KeyA));
    t.app.update();
    EXPECT_TRUE(t.keys().just_pressed(KeyCode::KeyA));
}

TEST(InputModule, ClearingTheFrameIsNotAChange) {
    KeyboardApp t;
    t.app.update();
    t.app.update();
    struct Seen {
        int changes = 0;
    };
    t.app.init_resource<Seen>();
    t.app.add_systems(Update, system("watch", [](Res<ButtonInput<KeyCode>> keys, ResMut<Seen> seen) {
                          if (keys.is_changed()) ++seen->changes;
                      }));
    t.app.update();  // the watcher's first run sees everything as new
    const int first = t.app.world().resource<Seen>().changes;
    t.app.update();
    t.app.update();
    EXPECT_EQ(t.app.world().resource<Seen>().changes, first);
    t.send(key(KeyCode::KeyQ));
    t.app.update();
    EXPECT_EQ(t.app.world().resource<Seen>().changes, first + 1);
}

void record_after_input(Res<ButtonInput<KeyCode>> keys, ResMut<std::vector<bool>> seen) {
    seen->push_back(keys->just_pressed(KeyCode::Enter));
}

TEST(InputModule, SystemsAfterTheInputGroupSeeTheFramesKeys) {
    KeyboardApp t;
    t.app.init_resource<std::vector<bool>>();
    // Registered before the group's members, ordered only by the set.
    t.app.add_systems(PreUpdate, KELVA_SYSTEM(record_after_input).after(input_systems()));
    t.send(key(KeyCode::Enter));
    t.app.update();
    t.app.update();
    EXPECT_EQ(t.app.world().resource<std::vector<bool>>(), (std::vector<bool>{true, false}));
}

TEST(InputModule, AddedOnceAndStreamExists) {
    KeyboardApp t;
    ensure_input_module(t.app);
    ensure_input_module(t.app);
    EXPECT_TRUE(t.app.is_module_added<InputModule>());
    EXPECT_TRUE(t.app.world().contains_resource<Messages<KeyboardInput>>());
    t.app.update();
    EXPECT_TRUE(t.log.at(LogLevel::Warn).empty());
}

}  // namespace
