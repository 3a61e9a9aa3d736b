// labels: console
#include "console/editor.hpp"

#include <gtest/gtest.h>

using namespace kelva_console::editor;

namespace {

void type(Console& console, std::string_view text) {
    for (char c : text) console.handle_key(ConsoleKey::Other, std::string(1, c));
}

// Simulates what the dispatcher does for a typed line: echo, then one output line.
void run(Console& console, const std::string& line) {
    console.echo_input(line);
    console.append_output({"ran " + line});
}

}  // namespace

TEST(ConsoleBuffer, NewConsole) {
    Console console;
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0], (ConsoleLine{"SaltMere Console", true}));
    EXPECT_EQ(console.lines[1], (ConsoleLine{"", false}));
    EXPECT_EQ(console.selected, 1u);
    EXPECT_EQ(console.history, 1u);
    EXPECT_EQ(console.page_lines, 40u);
    EXPECT_TRUE(console.enabled);
    EXPECT_FALSE(console.open);
    EXPECT_EQ(console.preferences, ConsolePreferences{});
    EXPECT_EQ(console.preferences.colors, (std::array<std::uint32_t, 4>{0, 13, 9, 0}));
    EXPECT_EQ(console.preferences.hex_lines, 16);
}

TEST(ConsoleBuffer, FullBufferDropsTheOldestLine) {
    Console console;
    for (int i = 0; i < 600; ++i) console.push_line({"line " + std::to_string(i), true});
    EXPECT_EQ(console.lines.size(), 512u);
    EXPECT_EQ(console.lines.back().text, "line 599");
    EXPECT_EQ(console.lines.front().text, "line 88");
    EXPECT_EQ(console.selected, 511u);
    EXPECT_EQ(console.history, 511u);
    EXPECT_EQ(console.top, 511u - 39u);
}

TEST(ConsoleBuffer, Scrolling) {
    Console console;
    for (int i = 0; i < 38; ++i) console.push_line({"x", true});
    EXPECT_EQ(console.lines.size(), 40u);
    EXPECT_EQ(console.top, 0u);
    console.push_line({"41st", true});
    EXPECT_EQ(console.top, 1u);

    Console zero;
    zero.page_lines = 0;
    for (int i = 0; i < 5; ++i) zero.push_line({"x", true});
    EXPECT_EQ(zero.top, zero.selected);
}

TEST(ConsoleBuffer, EchoInput) {
    // An empty last input line is replaced.
    Console fresh;
    fresh.echo_input("show");
    EXPECT_EQ(fresh.lines.size(), 2u);
    EXPECT_EQ(fresh.lines[1].text, "show");

    // A non-empty last input line that is not selected stays.
    Console console;
    console.lines[1].text = "typed";
    console.push_line({"other", false});
    console.lines.back().text = "kept";
    console.selected = 1;
    console.echo_input("run");
    ASSERT_EQ(console.lines.size(), 4u);
    EXPECT_EQ(console.lines[2].text, "kept");
    EXPECT_EQ(console.lines[3].text, "run");

    // A selected, non-empty last input line is replaced.
    Console selected;
    selected.lines[1].text = "abc";
    selected.echo_input("abc");
    EXPECT_EQ(selected.lines.size(), 2u);
}

TEST(ConsoleBuffer, ClearAndAppend) {
    Console console;
    console.clear_lines();
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(console.selected, 0u);
    console.append_output({});
    EXPECT_EQ(console.lines, (std::vector<ConsoleLine>{{"", false}}));
    console.append_output({"a", "b"});
    EXPECT_EQ(console.lines.size(), 4u);
    EXPECT_TRUE(console.lines[1].report);
    EXPECT_FALSE(console.lines[3].report);
    EXPECT_EQ(console.selected, 3u);
}

TEST(ConsoleBuffer, Blink) {
    Console console;
    console.advance_blink(40);
    EXPECT_TRUE(console.blink_on);
    EXPECT_EQ(console.blink_ticks, 4u);
    console.advance_blink(30);  // backwards: never negative
    EXPECT_EQ(console.blink_ticks, 0u);
    EXPECT_TRUE(console.blink_on);
    console.advance_blink(47);
    EXPECT_EQ(console.blink_ticks, 17u);
    console.advance_blink(48);
    EXPECT_FALSE(console.blink_on);
    EXPECT_EQ(console.blink_ticks, 0u);
    console.advance_blink(48u + 1000000u);  // a huge jump toggles once
    EXPECT_TRUE(console.blink_on);
    EXPECT_EQ(console.blink_ticks, 1000000u % 18u);
}

TEST(ConsoleEditing, BackspaceDeleteAndArrows) {
    Console console;
    type(console, "abc");
    console.handle_key(ConsoleKey::ArrowLeft, "");
    console.handle_key(ConsoleKey::ArrowLeft, "");
    console.handle_key(ConsoleKey::Backspace, "");
    EXPECT_EQ(console.lines[1].text, "bc");
    EXPECT_EQ(console.cursor, 0u);
    console.handle_key(ConsoleKey::Backspace, "");
    EXPECT_EQ(console.lines[1].text, "bc");
    console.handle_key(ConsoleKey::Delete, "");
    EXPECT_EQ(console.lines[1].text, "c");
    console.handle_key(ConsoleKey::ArrowRight, "");
    console.handle_key(ConsoleKey::ArrowRight, "");
    EXPECT_EQ(console.cursor, 1u);
    console.handle_key(ConsoleKey::Delete, "");
    EXPECT_EQ(console.lines[1].text, "c");
    EXPECT_TRUE(console.dirty);
}

TEST(ConsoleEditing, InsertionLimitsAndCharacters) {
    Console console;
    type(console, std::string(99, 'a'));
    type(console, "bc");
    EXPECT_EQ(console.lines[1].text, std::string(99, 'a') + "b");
    console.handle_key(ConsoleKey::Other, "\xc3\xa9");  // é
    console.handle_key(ConsoleKey::Other, "\t");
    EXPECT_EQ(console.lines[1].text.size(), 100u);

    Console spaced;
    spaced.handle_key(ConsoleKey::Other, "x y~");
    EXPECT_EQ(spaced.lines[1].text, "x y~");
    spaced.handle_key(ConsoleKey::ArrowLeft, "");
    spaced.handle_key(ConsoleKey::Other, "\xc3\xa9");
    EXPECT_EQ(spaced.lines[1].text, "x y~");
}

TEST(ConsoleEditing, ReportLinesAreReadOnly) {
    Console console;
    console.selected = 0;
    console.handle_key(ConsoleKey::Other, "z");
    console.handle_key(ConsoleKey::Backspace, "");
    console.handle_key(ConsoleKey::Enter, "");
    console.handle_key(ConsoleKey::Tab, "");
    EXPECT_EQ(console.lines[0].text, "SaltMere Console");
    EXPECT_TRUE(console.pending.empty());
    console.handle_key(ConsoleKey::ArrowRight, "");
    EXPECT_EQ(console.cursor, 1u);  // moving works on every line
}

TEST(ConsoleEditing, HomeAndEnd) {
    Console console;
    type(console, "hello");
    console.handle_key(ConsoleKey::Home, "");
    EXPECT_EQ(console.cursor, 0u);
    EXPECT_EQ(console.selected, 1u);
    console.handle_key(ConsoleKey::End, "");
    EXPECT_EQ(console.cursor, 4u);
    console.handle_key(ConsoleKey::Home, "");
    console.handle_key(ConsoleKey::Home, "");
    EXPECT_EQ(console.selected, 0u);
    EXPECT_EQ(console.cursor, 0u);
    console.handle_key(ConsoleKey::ArrowDown, "");
    console.handle_key(ConsoleKey::End, "");
    console.handle_key(ConsoleKey::ArrowUp, "");
    console.handle_key(ConsoleKey::End, "");  // cursor 4 on the title is not its end
    EXPECT_EQ(console.cursor, 15u);
    console.handle_key(ConsoleKey::End, "");
    EXPECT_EQ(console.selected, 1u);
}

TEST(ConsoleEditing, Paging) {
    struct Case {
        std::size_t page_lines, start, down, up;
    };
    const Case cases[] = {{40, 0, 38, 0}, {40, 70, 99, 23}, {2, 10, 11, 9}, {1, 10, 11, 9}, {0, 10, 11, 9}};
    for (const auto& c : cases) {
        Console console;
        for (int i = 0; i < 98; ++i) console.push_line({"x", true});
        console.page_lines = c.page_lines;
        console.selected = c.start;
        console.handle_key(ConsoleKey::PageDown, "");
        EXPECT_EQ(console.selected, c.down) << c.page_lines;
        console.handle_key(ConsoleKey::PageUp, "");
        console.handle_key(ConsoleKey::PageUp, "");
        EXPECT_EQ(console.selected, c.up) << c.page_lines;
    }
}

TEST(ConsoleEditing, TabRecall) {
    Console console;
    run(console, "set a,1");
    run(console, "load x");
    console.handle_key(ConsoleKey::Tab, "");
    EXPECT_EQ(console.lines.back().text, "load x");
    EXPECT_EQ(console.cursor, 6u);
    console.handle_key(ConsoleKey::Tab, "");
    EXPECT_EQ(console.lines.back().text, "set a,1");
    console.handle_key(ConsoleKey::Tab, "");
    EXPECT_EQ(console.lines.back().text, "");
    EXPECT_EQ(console.cursor, 0u);
    console.handle_key(ConsoleKey::Tab, "");
    EXPECT_EQ(console.lines.back().text, "load x");

    // An empty Enter leaves an empty input line that Tab recalls as empty.
    Console empty;
    run(empty, "load x");
    empty.echo_input("");
    empty.append_output({});
    empty.handle_key(ConsoleKey::Tab, "");
    EXPECT_EQ(empty.lines.back().text, "");
    empty.handle_key(ConsoleKey::Tab, "");
    EXPECT_EQ(empty.lines.back().text, "load x");
}

TEST(ConsoleEditing, EnterQueuesTheSelectedLine) {
    Console console;
    type(console, "show");
    console.handle_key(ConsoleKey::NumpadEnter, "");
    ASSERT_EQ(console.pending.size(), 1u);
    EXPECT_EQ(console.pending.front(), (PendingLine{"show", false}));
    EXPECT_EQ(console.lines[1].text, "show");
}

TEST(ConsoleEditing, EscapeAndF12Close) {
    Console console;
    console.open = true;
    console.handle_key(ConsoleKey::Escape, "");
    EXPECT_FALSE(console.open);
    EXPECT_TRUE(console.escape_closed);
    Console other;
    other.open = true;
    other.handle_key(ConsoleKey::F12, "");
    EXPECT_FALSE(other.open);
    EXPECT_FALSE(other.escape_closed);

    // With every line cleared away the closing keys still work.
    for (const auto key : {ConsoleKey::Escape, ConsoleKey::F12}) {
        Console empty;
        empty.clear_lines();
        empty.open = true;
        empty.handle_key(ConsoleKey::ArrowDown, "");
        empty.handle_key(ConsoleKey::Other, "x");
        EXPECT_TRUE(empty.open);
        empty.handle_key(key, "");
        EXPECT_FALSE(empty.open);
        EXPECT_EQ(empty.escape_closed, key == ConsoleKey::Escape);
        EXPECT_TRUE(empty.lines.empty());
    }
}

TEST(ConsoleTyping, GathersLowerCaseUntilEnter) {
    Console console;
    const std::pair<ConsoleKey, const char*> keys[] = {
        {ConsoleKey::Other, "A"}, {ConsoleKey::Other, "b"}, {ConsoleKey::Other, "c"}, {ConsoleKey::Enter, ""}};
    for (const auto& [key, text] : keys) {
        console.handle_typed_key(key, text);
        console.key_latched = false;  // a release between presses
    }
    ASSERT_EQ(console.pending.size(), 1u);
    EXPECT_EQ(console.pending.front(), (PendingLine{"abc", true}));
    EXPECT_TRUE(console.typed_buffer.empty());
}

TEST(ConsoleTyping, OneKeyPerPressAndLimits) {
    Console console;
    console.handle_typed_key(ConsoleKey::Other, "a");
    console.handle_typed_key(ConsoleKey::Other, "b");  // still latched
    EXPECT_EQ(console.typed_buffer, "a");
    for (int i = 0; i < 200; ++i) {
        console.key_latched = false;
        console.handle_typed_key(ConsoleKey::Other, "x");
    }
    EXPECT_EQ(console.typed_buffer.size(), 127u);
    console.typed_buffer.clear();
    console.key_latched = false;
    console.handle_typed_key(ConsoleKey::Other, "\xc3\xa9Z");
    EXPECT_EQ(console.typed_buffer, "z");
}
