// labels: console
#include <gtest/gtest.h>

#include "console/dispatch.hpp"
#include "console/editor.hpp"
#include "console/input.hpp"
#include "console/plugin.hpp"
#include "console/registry.hpp"
#include "console_support.hpp"
#include "engine/ecs.hpp"
#include "engine/input/keyboard.hpp"
#include "engine/input/module.hpp"

using namespace kelva_console;
using namespace kelva_engine;
using editor::Console;
using editor::ConsoleKey;
using kelva_engine::input::ButtonInput;
using kelva_engine::input::ButtonState;
using kelva_engine::input::KeyboardInput;
using kelva_engine::input::KeyCode;
using kelva_engine::input::LogicalKey;
using kelva_engine::input::NamedKey;

namespace {

struct Counter {
    int runs = 0;
    std::vector<std::string> seen_by_update;
};

CommandResult hello(In<Invocation> invocation, ResMut<Counter> counter) {
    ++counter->runs;
    return std::vector<std::string>{"hello " + invocation->arguments, "second line"};
}

CommandResult cheat_word(In<Invocation>, ResMut<Counter> counter) {
    ++counter->runs;
    return std::vector<std::string>{};
}

// Runs in Update, after the console's groups: records the last report line.
void observe(Res<Console> console, ResMut<Counter> counter) {
    for (const auto& line : console->lines)
        if (line.report) counter->seen_by_update.push_back(line.text);
}

// The logical key a named physical key reads as on a US layout.
LogicalKey logical_of(KeyCode code) {
    switch (code) {
        case KeyCode::Enter:
        case KeyCode::NumpadEnter: return LogicalKey::named_key(NamedKey::Enter);
        case KeyCode::Escape: return LogicalKey::named_key(NamedKey::Escape);
        case KeyCode::F12: return LogicalKey::named_key(NamedKey::F12);
        case KeyCode::Space: return LogicalKey::named_key(NamedKey::Space);
        default: return LogicalKey::unidentified();
    }
}

// A key typing one character, as the window reports it.
KeyboardInput char_key(char c, ButtonState state = ButtonState::Pressed, bool repeat = false) {
    KeyboardInput m;
    if (c == ' ') {
        m.key_code = KeyCode::Space;
        m.logical_key = LogicalKey::named_key(NamedKey::Space);
    } else {
        const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        auto offset = [](KeyCode first, int n) { return static_cast<KeyCode>(static_cast<int>(first) + n); };
        if (lower >= 'a' && lower <= 'z') m.key_code = offset(KeyCode::KeyA, lower - 'a');
        else if (lower >= '0' && lower <= '9') m.key_code = offset(KeyCode::Digit0, lower - '0');
        else if (lower == ',') m.key_code = KeyCode::Comma;
        m.logical_key = LogicalKey::character(std::string(1, c));
    }
    m.state = state;
    m.repeat = repeat;
    return m;
}

KeyboardInput named(KeyCode code, ButtonState state = ButtonState::Pressed, bool repeat = false) {
    return KeyboardInput{code, logical_of(code), state, repeat, 0};
}

struct ConsoleApp {
    kelva_console_test::FatalAsException fatal;
    App app;
    ConsoleApp() {
        app.add_module(kelva_engine::input::InputModule{});
        app.add_module(ConsolePlugin{});
        app.init_resource<Counter>();
        Registry::register_command(app.world(), {"hello", "hello [name]", std::nullopt, false}, "test::hello", &hello);
        Registry::register_command(app.world(), {"drevil", "drevil", std::nullopt, true}, "test::drevil", &cheat_word);
        app.add_systems(Update, KELVA_SYSTEM(observe));
    }
    void send(KeyboardInput m) { ASSERT_TRUE(app.world().write_message(std::move(m))); }
    // A press and its release.
    void key(KeyCode code) {
        send(named(code));
        send(named(code, ButtonState::Released));
    }
    void press(KeyCode code, bool repeat = false) { send(named(code, ButtonState::Pressed, repeat)); }
    void release(KeyCode code) { send(named(code, ButtonState::Released)); }
    void type(std::string_view text) {
        for (char c : text) {
            send(char_key(c));
            send(char_key(c, ButtonState::Released));
        }
    }
    Console& console() { return app.world().resource<Console>(); }
    Counter& counter() { return app.world().resource<Counter>(); }
    const ButtonInput<KeyCode>& keys() { return app.world().resource<ButtonInput<KeyCode>>(); }
};

}  // namespace

TEST(ConsoleApp, RunsACommandTypedAsKeyMessages) {
    ConsoleApp t;
    t.app.update();
    t.key(KeyCode::F12);
    t.type("Hello World");
    t.key(KeyCode::Enter);
    t.app.update();
    EXPECT_TRUE(t.console().open);
    EXPECT_EQ(t.counter().runs, 1);
    const auto& lines = t.console().lines;
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "SaltMere Console");
    EXPECT_EQ(lines[1], (editor::ConsoleLine{"Hello World", false}));
    EXPECT_EQ(lines[2], (editor::ConsoleLine{"hello world", true}));
    EXPECT_EQ(lines[3], (editor::ConsoleLine{"second line", true}));
    EXPECT_EQ(lines[4], (editor::ConsoleLine{"", false}));
    // Systems after the console's groups see the output in the same frame.
    EXPECT_NE(std::find(t.counter().seen_by_update.begin(), t.counter().seen_by_update.end(), "second line"),
              t.counter().seen_by_update.end());
    // Opening the console reset the framework's keyboard state: the frame's keys are gone.
    EXPECT_TRUE(t.keys().get_pressed().empty());
    EXPECT_FALSE(t.keys().just_pressed(KeyCode::F12));
    EXPECT_FALSE(t.keys().just_pressed(KeyCode::Enter));
    EXPECT_FALSE(t.keys().just_released(KeyCode::KeyH));

    t.type("commands");
    t.key(KeyCode::Enter);
    t.app.update();
    // Only once: keys of a frame in which the console stays open are kept.
    EXPECT_TRUE(t.keys().just_pressed(KeyCode::Enter));
    EXPECT_TRUE(t.keys().just_released(KeyCode::KeyC));
    EXPECT_EQ(t.console().lines[4], (editor::ConsoleLine{"commands", false}));
    EXPECT_EQ(t.console().lines[5].text, "commands [?]  commands");
}

TEST(ConsoleApp, EscapeClosesOnceAndRepeatsAreIgnored) {
    ConsoleApp t;
    t.key(KeyCode::F12);
    t.app.update();
    ASSERT_TRUE(t.console().open);
    t.press(KeyCode::Escape);
    t.press(KeyCode::Escape, true);
    t.press(KeyCode::Escape, true);
    t.app.update();
    EXPECT_FALSE(t.console().open);
    EXPECT_TRUE(t.console().escape_closed);
    // The repeats while closed neither reopen nor type.
    EXPECT_TRUE(t.console().typed_buffer.empty());
    // Closing is no reason to forget the keys: Escape is still held.
    EXPECT_TRUE(t.keys().pressed(KeyCode::Escape));
    t.release(KeyCode::Escape);
    t.key(KeyCode::F12);
    t.app.update();
    EXPECT_TRUE(t.console().open);
    // Opened again: the keyboard state was reset again.
    EXPECT_FALSE(t.keys().just_pressed(KeyCode::F12));
    EXPECT_FALSE(t.keys().just_released(KeyCode::Escape));
    // An auto-repeated editing key does type.
    t.send(char_key('x', ButtonState::Pressed, true));
    t.app.update();
    EXPECT_EQ(t.console().lines.back().text, "x");
}

TEST(ConsoleApp, TypedWordsWhileClosed) {
    ConsoleApp t;
    t.type("DrEvil");
    t.key(KeyCode::Enter);
    t.app.update();
    EXPECT_EQ(t.counter().runs, 1);
    EXPECT_FALSE(t.console().open);
    EXPECT_EQ(t.console().lines.size(), 2u);  // nothing shown

    // Two keys at once: only the first until a release.
    t.send(char_key('d'));
    t.send(char_key('x'));
    t.send(char_key('x', ButtonState::Released));
    t.type("revil");
    t.key(KeyCode::Enter);
    t.app.update();
    EXPECT_EQ(t.counter().runs, 2);

    // A word with an argument runs nothing.
    t.type("drevil 1");
    t.key(KeyCode::Enter);
    t.app.update();
    EXPECT_EQ(t.counter().runs, 2);
}

TEST(ConsoleApp, UnusableConsoleClosesAndForgets) {
    ConsoleApp t;
    t.key(KeyCode::F12);
    t.app.update();
    ASSERT_TRUE(t.console().open);
    t.console().enabled = false;
    t.type("hello");
    t.app.update();
    EXPECT_FALSE(t.console().open);
    EXPECT_EQ(t.console().lines.back().text, "");

    t.console().enabled = true;
    t.type("drev");
    t.app.update();
    EXPECT_EQ(t.console().typed_buffer, "drev");
    t.console().blocked = true;
    t.type("il");
    t.app.update();
    EXPECT_TRUE(t.console().typed_buffer.empty());
    t.console().blocked = false;
    t.key(KeyCode::Enter);
    t.app.update();
    EXPECT_EQ(t.counter().runs, 0);
}

TEST(ConsoleApp, PendingLinesFromElsewhereRunInDispatch) {
    ConsoleApp t;
    t.console().pending.push_back({"hello there", false});
    t.app.update();
    EXPECT_EQ(t.counter().runs, 1);
    EXPECT_TRUE(t.console().pending.empty());
}

TEST(ConsolePlugin, KeepsAnExistingConsoleAndRefusesDuplicates) {
    kelva_console_test::FatalAsException fatal;
    App app;
    Console mine;
    mine.page_lines = 7;
    app.insert_resource(std::move(mine));
    app.add_module(ConsolePlugin{});
    EXPECT_EQ(app.world().resource<Console>().page_lines, 7u);
    EXPECT_EQ(kelva_console_test::fatal_message([&] {
                  Registry::register_command(app.world(), {"console", "", std::nullopt, false}, "x", &hello);
              }),
              "duplicate console command console");
    EXPECT_EQ(kelva_console_test::fatal_message([&] {
                  Registry::register_command(app.world(), {"help", "", std::string("?"), false}, "x", &hello);
              }),
              "duplicate console command ?");
}

TEST(ConsolePlugin, GroupsRunInPreUpdateInOrder) {
    kelva_console_test::FatalAsException fatal;
    App app;
    app.add_module(ConsolePlugin{});
    auto& schedule = app.schedule(PreUpdate);
    ASSERT_TRUE(schedule.initialize(app.world()).ok());
    const auto names = schedule.system_names();
    const auto capture = std::find(names.begin(), names.end(), "kelva_console::input::capture");
    const auto dispatch = std::find(names.begin(), names.end(), "kelva_console::dispatch");
    ASSERT_NE(capture, names.end());
    ASSERT_NE(dispatch, names.end());
    EXPECT_LT(capture, dispatch);
}

TEST(ConsolePlugin, KeyboardStreamExistsWithoutTheInputModule) {
    kelva_console_test::FatalAsException fatal;
    App app;
    app.add_module(ConsolePlugin{});
    EXPECT_TRUE(app.world().write_message(named(KeyCode::F12)));
    app.update();
    EXPECT_TRUE(app.world().resource<Console>().open);
}

// A system of the framework's input group registered after the console still runs before it.
void late_input_system() {}

TEST(ConsolePlugin, GroupsFollowTheInputGroup) {
    kelva_console_test::FatalAsException fatal;
    App app;
    app.add_module(ConsolePlugin{});
    app.add_module(kelva_engine::input::InputModule{});
    app.add_systems(PreUpdate, KELVA_SYSTEM(late_input_system).in_set(kelva_engine::input::input_systems()));
    auto& schedule = app.schedule(PreUpdate);
    ASSERT_TRUE(schedule.initialize(app.world()).ok());
    const auto names = schedule.system_names();
    auto at = [&](std::string_view name) { return std::find(names.begin(), names.end(), name); };
    ASSERT_NE(at("kelva_engine::input::keyboard_input_system"), names.end());
    ASSERT_NE(at("late_input_system"), names.end());
    EXPECT_LT(at("kelva_engine::input::keyboard_input_system"), at("kelva_console::input::capture"));
    EXPECT_LT(at("late_input_system"), at("kelva_console::input::capture"));
    EXPECT_LT(at("late_input_system"), at("kelva_console::dispatch"));
}

TEST(ConsoleInput, KeyTextComesFromTheLogicalKey) {
    struct Case {
        LogicalKey key;
        std::string text;
    };
    const std::vector<Case> cases = {
        {LogicalKey::character("a"), "a"},
        {LogicalKey::character("A"), "A"},
        {LogicalKey::character("\xC3\xA9"), "\xC3\xA9"},  // the editor drops it, not the capture
        {LogicalKey::character("ab"), "ab"},
        {LogicalKey::named_key(NamedKey::Space), " "},
        {LogicalKey::named_key(NamedKey::Enter), ""},
        {LogicalKey::named_key(NamedKey::Tab), ""},
        {LogicalKey::named_key(NamedKey::F12), ""},
        {LogicalKey::unidentified(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kelva_console::input::key_text(c.key), c.text) << c.text;
}

TEST(ConsoleInput, EditorKeysByPhysicalKey) {
    const std::vector<std::pair<KeyCode, ConsoleKey>> cases = {
        {KeyCode::Backspace, ConsoleKey::Backspace}, {KeyCode::Enter, ConsoleKey::Enter},
        {KeyCode::NumpadEnter, ConsoleKey::NumpadEnter}, {KeyCode::Tab, ConsoleKey::Tab},
        {KeyCode::Delete, ConsoleKey::Delete},       {KeyCode::Home, ConsoleKey::Home},
        {KeyCode::End, ConsoleKey::End},             {KeyCode::PageDown, ConsoleKey::PageDown},
        {KeyCode::PageUp, ConsoleKey::PageUp},       {KeyCode::ArrowDown, ConsoleKey::ArrowDown},
        {KeyCode::ArrowUp, ConsoleKey::ArrowUp},     {KeyCode::ArrowLeft, ConsoleKey::ArrowLeft},
        {KeyCode::ArrowRight, ConsoleKey::ArrowRight}, {KeyCode::Escape, ConsoleKey::Escape},
        {KeyCode::F12, ConsoleKey::F12},             {KeyCode::F11, ConsoleKey::Other},
        {KeyCode::KeyA, ConsoleKey::Other},          {KeyCode::Space, ConsoleKey::Other},
        {KeyCode::Numpad1, ConsoleKey::Other},       {KeyCode::Unidentified, ConsoleKey::Other},
    };
    for (const auto& [code, key] : cases)
        EXPECT_EQ(kelva_console::input::console_key(code), key) << kelva_engine::input::key_code_name(code);
}

TEST(ConsoleApp, KeysEditTheOpenConsoleByTheirPhysicalCode) {
    ConsoleApp t;
    t.key(KeyCode::F12);
    t.type("abc");
    t.key(KeyCode::ArrowLeft);
    t.key(KeyCode::ArrowLeft);
    t.key(KeyCode::Backspace);
    t.app.update();
    EXPECT_EQ(t.console().lines.back().text, "bc");
    EXPECT_EQ(t.console().cursor, 0u);
    t.key(KeyCode::Delete);
    // A key-pad Enter runs the line like Enter; its logical key types nothing.
    t.key(KeyCode::NumpadEnter);
    t.app.update();
    EXPECT_EQ(t.console().lines[1].text, "c");
    EXPECT_EQ(t.console().lines.back(), (editor::ConsoleLine{"", false}));
    EXPECT_EQ(t.console().lines[2].report, true);
}

TEST(ConsoleApp, ClosedConsoleKeepsTheGamesKeys) {
    ConsoleApp t;
    t.send(char_key('w'));
    t.app.update();
    EXPECT_FALSE(t.console().open);
    EXPECT_TRUE(t.keys().pressed(KeyCode::KeyW));
    EXPECT_TRUE(t.keys().just_pressed(KeyCode::KeyW));
    // Opening the console while w is held forgets it; its release then changes nothing.
    t.press(KeyCode::F12);
    t.app.update();
    EXPECT_TRUE(t.console().open);
    EXPECT_FALSE(t.keys().pressed(KeyCode::KeyW));
    EXPECT_FALSE(t.keys().pressed(KeyCode::F12));
    t.send(char_key('w', ButtonState::Released));
    t.press(KeyCode::F12, true);
    t.app.update();
    EXPECT_FALSE(t.keys().just_released(KeyCode::KeyW));
    EXPECT_FALSE(t.keys().just_pressed(KeyCode::F12));
    EXPECT_TRUE(t.console().open);
}
