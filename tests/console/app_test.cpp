// labels: console
#include <gtest/gtest.h>

#include "console/dispatch.hpp"
#include "console/editor.hpp"
#include "console/input.hpp"
#include "console/plugin.hpp"
#include "console/registry.hpp"
#include "console_support.hpp"
#include "engine/ecs.hpp"

using namespace kelva_console;
using namespace kelva_engine;
using editor::Console;
using editor::ConsoleKey;
using input::KeyEvent;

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

struct ResetCount {
    int resets = 0;
};

struct ConsoleApp {
    kelva_console_test::FatalAsException fatal;
    App app;
    ConsoleApp() {
        app.add_module(ConsolePlugin{});
        app.init_resource<Counter>();
        app.init_resource<ResetCount>();
        app.insert_resource(input::KeyboardReset{[](World& w) { ++w.resource<ResetCount>().resets; }});
        Registry::register_command(app.world(), {"hello", "hello [name]", std::nullopt, false}, "test::hello", &hello);
        Registry::register_command(app.world(), {"drevil", "drevil", std::nullopt, true}, "test::drevil", &cheat_word);
        app.add_systems(Update, KELVA_SYSTEM(observe));
    }
    void key(ConsoleKey key, std::string text = {}, bool repeat = false) {
        app.world().write_message(KeyEvent{key, std::move(text), true, repeat});
        app.world().write_message(KeyEvent{key, {}, false, false});
    }
    void press(ConsoleKey key, std::string text = {}, bool repeat = false) {
        app.world().write_message(KeyEvent{key, std::move(text), true, repeat});
    }
    void type(std::string_view text) {
        for (char c : text) key(ConsoleKey::Other, std::string(1, c));
    }
    Console& console() { return app.world().resource<Console>(); }
    Counter& counter() { return app.world().resource<Counter>(); }
};

}  // namespace

TEST(ConsoleApp, RunsACommandTypedAsKeyMessages) {
    ConsoleApp t;
    t.app.update();
    t.key(ConsoleKey::F12);
    t.type("Hello World");
    t.key(ConsoleKey::Enter);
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
    // Opening the console reset the framework's keyboard state once.
    EXPECT_EQ(t.app.world().resource<ResetCount>().resets, 1);

    t.type("commands");
    t.key(ConsoleKey::Enter);
    t.app.update();
    EXPECT_EQ(t.console().lines[4], (editor::ConsoleLine{"commands", false}));
    EXPECT_EQ(t.console().lines[5].text, "commands [?]  commands");
}

TEST(ConsoleApp, EscapeClosesOnceAndRepeatsAreIgnored) {
    ConsoleApp t;
    t.key(ConsoleKey::F12);
    t.app.update();
    ASSERT_TRUE(t.console().open);
    t.press(ConsoleKey::Escape);
    t.press(ConsoleKey::Escape, {}, true);
    t.press(ConsoleKey::Escape, {}, true);
    t.app.update();
    EXPECT_FALSE(t.console().open);
    EXPECT_TRUE(t.console().escape_closed);
    // The repeats while closed neither reopen nor type.
    EXPECT_TRUE(t.console().typed_buffer.empty());
    t.app.world().write_message(KeyEvent{ConsoleKey::Escape, {}, false, false});
    t.key(ConsoleKey::F12);
    t.app.update();
    EXPECT_TRUE(t.console().open);
    EXPECT_EQ(t.app.world().resource<ResetCount>().resets, 2);
    // An auto-repeated editing key does type.
    t.press(ConsoleKey::Other, "x", true);
    t.app.update();
    EXPECT_EQ(t.console().lines.back().text, "x");
}

TEST(ConsoleApp, TypedWordsWhileClosed) {
    ConsoleApp t;
    t.type("DrEvil");
    t.key(ConsoleKey::Enter);
    t.app.update();
    EXPECT_EQ(t.counter().runs, 1);
    EXPECT_FALSE(t.console().open);
    EXPECT_EQ(t.console().lines.size(), 2u);  // nothing shown

    // Two keys at once: only the first until a release.
    t.press(ConsoleKey::Other, "d");
    t.press(ConsoleKey::Other, "x");
    t.app.world().write_message(KeyEvent{ConsoleKey::Other, {}, false, false});
    t.type("revil");
    t.key(ConsoleKey::Enter);
    t.app.update();
    EXPECT_EQ(t.counter().runs, 2);

    // A word with an argument runs nothing.
    t.type("drevil 1");
    t.key(ConsoleKey::Enter);
    t.app.update();
    EXPECT_EQ(t.counter().runs, 2);
}

TEST(ConsoleApp, UnusableConsoleClosesAndForgets) {
    ConsoleApp t;
    t.key(ConsoleKey::F12);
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
    t.key(ConsoleKey::Enter);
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
