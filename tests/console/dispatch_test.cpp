// labels: console
#include "console/dispatch.hpp"

#include <gtest/gtest.h>

#include "console/editor.hpp"
#include "console/plugin.hpp"
#include "console/registry.hpp"
#include "console/symbols.hpp"
#include "console_support.hpp"

using namespace kelva_console;
using namespace kelva_engine;
using editor::Console;
using editor::ConsoleLine;
using kelva_console_test::fatal_message;

namespace {

// What the test commands saw.
struct Seen {
    std::vector<Invocation> invocations;
};

CommandResult echo_command(In<Invocation> invocation, ResMut<Seen> seen) {
    seen->invocations.push_back(*invocation);
    return std::vector<std::string>{"args=" + invocation->arguments};
}

CommandResult failing_command(In<Invocation>) {
    return kelva_base::Error("inner cause").context("command failed");
}

CommandResult drevil_command(In<Invocation> invocation, ResMut<Seen> seen) {
    seen->invocations.push_back(*invocation);
    return std::vector<std::string>{"drevil toggled"};
}

// Runs itself again through the dispatcher.
CommandResult recursive_command(In<Invocation>, World& world) {
    return dispatch_line(world, "again", false);
}

CommandResult needs_missing(In<Invocation>, Res<Seen>) { return std::vector<std::string>{}; }

struct Dispatch : ::testing::Test {
    kelva_console_test::FatalAsException fatal;
    App app;
    World& world = app.world();
    void SetUp() override {
        app.add_module(ConsolePlugin{});
        world.init_resource<Seen>();
        Registry::register_command(world, {"echo", "echo text", std::string("ec"), false}, "test::echo", &echo_command);
        Registry::register_command(world, {"fail", "fail", std::nullopt, false}, "test::fail", &failing_command);
        Registry::register_command(world, {"drevil", "drevil", std::nullopt, true}, "test::drevil", &drevil_command);
        Registry::register_command(world, {"again", "again", std::nullopt, false}, "test::again", &recursive_command);
    }
    Console& console() { return world.resource<Console>(); }
    const std::vector<Invocation>& seen() { return world.resource<Seen>().invocations; }
    std::vector<std::string> last_reports(std::size_t n) {
        std::vector<std::string> out;
        const auto& lines = console().lines;
        // The last line is the new prompt; take the n report lines before it.
        for (std::size_t i = lines.size() - 1 - n; i < lines.size() - 1; ++i) out.push_back(lines[i].text);
        return out;
    }
};

}  // namespace

TEST_F(Dispatch, RegistrationRules) {
    const auto& entries = world.resource<Registry>().entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "commands");
    EXPECT_EQ(entries[0].alias, "?");
    EXPECT_EQ(entries[1].name, "console");
    EXPECT_EQ(entries[1].alias, "con");
    EXPECT_EQ(entries[1].usage,
              "console clear / write / save / show / font / shadow / paper / col0..3 / hex,number / limit,number");

    struct Case {
        CommandFields fields;
        std::string message;
    };
    const Case cases[] = {
        {{"Show", "", std::nullopt, false}, "console names must be lowercase and nonempty"},
        {{"", "", std::nullopt, false}, "console names must be lowercase and nonempty"},
        {{"show", "", std::string(""), false}, "console names must be lowercase and nonempty"},
        {{"show", "", std::string("SH"), false}, "console names must be lowercase and nonempty"},
        {{"show", "", std::string("echo"), false}, "duplicate console command echo"},
        {{"show", "", std::string("ec"), false}, "duplicate console command ec"},
        {{"ec", "", std::nullopt, false}, "duplicate console command ec"},
        {{"commands", "", std::nullopt, false}, "duplicate console command commands"},
        {{"console", "", std::nullopt, false}, "duplicate console command console"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fatal_message([&] { Registry::register_command(world, c.fields, "test::x", &failing_command); }),
                  c.message);
    }
    // Non-ASCII letters are not judged; a name may equal its own alias.
    EXPECT_EQ(fatal_message([&] {
                  Registry::register_command(world, {"caf\xc3\xa9", "", std::string("caf\xc3\xa9"), false}, "test::y",
                                             &failing_command);
              }),
              "");
}

TEST_F(Dispatch, Listing) {
    Registry::register_command(world, {"delay", "delay ticks", std::string("dl"), false}, "test::d", &failing_command);
    Registry::register_command(world, {"extra", "extra usage", std::nullopt, false}, "test::e", &failing_command);
    const auto lines = dispatch_line(world, "commands", false).value();
    ASSERT_EQ(lines.size(), 82u + 4u);  // table, then echo, fail, again, extra (drevil is a typed word)
    EXPECT_EQ(lines[0], "commands [?]  commands");
    EXPECT_EQ(lines[1], "show [sh]  unsupported");
    EXPECT_EQ(lines[2],
              "console [con]  console clear / write / save / show / font / shadow / paper / col0..3 / hex,number / "
              "limit,number");
    EXPECT_EQ(lines[9], "delay [dl]  delay ticks");
    EXPECT_EQ(lines[81], "fxwavefreq [wfrq]  unsupported");
    EXPECT_EQ(lines[82], "echo [ec]  echo text");
    EXPECT_EQ(lines[83], "fail []  fail");
    EXPECT_EQ(lines[84], "again []  again");
    EXPECT_EQ(lines[85], "extra []  extra usage");
    int supported = 0;
    for (std::size_t i = 0; i < 82; ++i)
        if (!lines[i].ends_with("unsupported")) ++supported;
    EXPECT_EQ(supported, 3);
}

TEST(Registry, OnlyBuiltInsListTwoSupportedLines) {
    kelva_console_test::FatalAsException fatal;
    App app;
    app.add_module(ConsolePlugin{});
    const auto lines = app.world().resource<Registry>().listing();
    ASSERT_EQ(lines.size(), 82u);
    std::vector<std::string> supported;
    for (const auto& line : lines)
        if (!line.ends_with("unsupported")) supported.push_back(line);
    EXPECT_EQ(supported.size(), 2u);
    EXPECT_EQ(supported[0], "commands [?]  commands");
}

TEST_F(Dispatch, ConsolePathNormalisesTheLine) {
    const std::string line = "  CONSOLE   show ; comment";
    const auto result = dispatch_line(world, line, false);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().size(), 3u);
    const auto& lines = console().lines;
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], (ConsoleLine{line, false}));  // echoed exactly as typed
    EXPECT_EQ(lines[2], (ConsoleLine{"font=0 shadow=0 paper_disabled=0", true}));
    EXPECT_EQ(lines[5], (ConsoleLine{"", false}));
}

TEST_F(Dispatch, AliasesArgumentsAndSeparators) {
    struct Case {
        const char* line;
        const char* arguments;
    };
    const Case cases[] = {
        {"ec hello", "hello"},
        {"echo Hello World", "hello world"},
        {"echo=5", "=5"},
        {"echo = 1", "= 1"},
        {"echo\tx\v", "x"},
        {"echo", ""},
        {"echo a;b", "a"},
        {"echo a\rb", "a"},
    };
    for (const auto& c : cases) {
        auto result = dispatch_line(world, c.line, false);
        ASSERT_TRUE(result.ok()) << c.line;
        EXPECT_EQ(seen().back().command, "echo");
        EXPECT_EQ(seen().back().arguments, c.arguments) << c.line;
        EXPECT_FALSE(seen().back().typed);
    }
    (void)dispatch_line(world, "con show", false);
    EXPECT_EQ(last_reports(3)[2], "hex=16 limit=0");
}

TEST_F(Dispatch, UnknownAndUnsupportedWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"fxl", "console command fxtexturelist is unsupported: its owning subsystem is not implemented"},
        {"walk 3", "console command walk is unsupported: its owning subsystem is not implemented"},
        {"xyzzy", "unknown console command xyzzy"},
        {"=5", "unknown console command "},
    };
    for (const auto& [line, message] : cases) {
        auto result = dispatch_line(world, line, false);
        ASSERT_FALSE(result.ok()) << line;
        EXPECT_EQ(result.error().message(), message);
        EXPECT_EQ(last_reports(1)[0], message);
        EXPECT_FALSE(console().lines.back().report);
    }
}

TEST_F(Dispatch, ErrorsShowInFull) {
    auto result = dispatch_line(world, "fail", false);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(last_reports(1)[0], "command failed: inner cause");
}

TEST_F(Dispatch, LengthLimits) {
    const std::string long_line(101, 'a');
    const std::size_t before = console().lines.size();
    auto refused = dispatch_line(world, long_line, false);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "console input must contain at most 100 ASCII characters");
    EXPECT_EQ(console().lines.size(), before + 2);  // the message and a prompt, no echo
    EXPECT_EQ(last_reports(1)[0], "console input must contain at most 100 ASCII characters");

    EXPECT_EQ(dispatch_line(world, "echo caf\xc3\xa9", false).error().message(),
              "console input must contain at most 100 ASCII characters");
    EXPECT_TRUE(dispatch_line(world, std::string(100, 'a'), false).error().message().starts_with("unknown"));

    // The typed path allows 127 and shows nothing.
    const std::size_t lines = console().lines.size();
    EXPECT_TRUE(dispatch_line(world, std::string(127, 'a'), true).ok());
    EXPECT_EQ(dispatch_line(world, std::string(128, 'a'), true).error().message(),
              "console input must contain at most 127 ASCII characters");
    EXPECT_EQ(console().lines.size(), lines);
}

TEST_F(Dispatch, EmptyEnterAddsAPrompt) {
    const std::size_t before = console().lines.size();
    EXPECT_TRUE(dispatch_line(world, "", false).value().empty());
    EXPECT_EQ(console().lines.size(), before + 1);
    EXPECT_TRUE(dispatch_line(world, "   ; only a comment", false).value().empty());
    EXPECT_TRUE(seen().empty());
}

TEST_F(Dispatch, TypedPath) {
    const std::size_t lines = console().lines.size();
    EXPECT_EQ(dispatch_line(world, "drevil", true).value(), std::vector<std::string>{"drevil toggled"});
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_TRUE(seen()[0].typed);
    EXPECT_EQ(seen()[0].command, "drevil");
    EXPECT_EQ(dispatch_line(world, "DrEvil", true).value().size(), 1u);
    for (const char* nothing : {"drevil 1", " drevil", "ec", "echo", "xyzzy", "", "drevil;"}) {
        auto result = dispatch_line(world, nothing, true);
        ASSERT_TRUE(result.ok()) << nothing;
        EXPECT_TRUE(result.value().empty()) << nothing;
    }
    EXPECT_EQ(seen().size(), 2u);
    EXPECT_EQ(console().lines.size(), lines);
    // On the console path a typed word is an ordinary command.
    EXPECT_EQ(dispatch_line(world, "drevil", false).value().size(), 1u);
    EXPECT_FALSE(seen().back().typed);
}

TEST_F(Dispatch, CommandsMayChangeTheConsole) {
    auto result = dispatch_line(world, "console clear", false);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(console().lines, (std::vector<ConsoleLine>{{"", false}}));
}

TEST_F(Dispatch, FrameworkFailuresAreNamed) {
    auto again = dispatch_line(world, "again", false);
    ASSERT_FALSE(again.ok());
    EXPECT_TRUE(again.error().message().starts_with("console again: ")) << again.error().message();
    EXPECT_NE(again.error().message().find("already running"), std::string::npos);

    Registry::register_command(world, {"needs", "needs", std::nullopt, false}, "test::needs", &needs_missing);
    world.remove_resource<Seen>();
    auto missing = dispatch_line(world, "needs", false);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().message().starts_with("console needs: ")) << missing.error().message();
}

TEST_F(Dispatch, PendingLinesRunInOrder) {
    console().pending.push_back({"echo one", false});
    console().pending.push_back({"drevil", true});
    console().pending.push_back({"echo two", false});
    drain_pending(world);
    EXPECT_TRUE(console().pending.empty());
    ASSERT_EQ(seen().size(), 3u);
    EXPECT_EQ(seen()[0].arguments, "one");
    EXPECT_TRUE(seen()[1].typed);
    EXPECT_EQ(seen()[2].arguments, "two");
}

namespace {
SymbolAnswer lookup_symbol(In<std::string> name) {
    if (*name == "player") return std::optional<std::uint32_t>(7);
    if (*name == "boom") return kelva_base::Error("no world");
    return std::optional<std::uint32_t>();
}
}  // namespace

TEST_F(Dispatch, SymbolsThroughTheWorld) {
    std::vector<std::string> warnings;
    EXPECT_EQ(parse_console_value(world, "player", warnings).error().message(), "console symbol lookup is unavailable");
    EXPECT_EQ(parse_console_value(world, "0x10", warnings).value(), 16);
    world.insert_resource(Symbols{register_system(world, "test::symbol", &lookup_symbol)});
    EXPECT_EQ(parse_console_value(world, "player", warnings).value(), 7);
    EXPECT_EQ(parse_console_value(world, "boom", warnings).error().message(), "no world");
    EXPECT_EQ(parse_console_value(world, "ghost", warnings).value(), 1);
    EXPECT_EQ(warnings, std::vector<std::string>{"unknown console symbol ghost; using 1"});
    // Through the console command: the warning is its output.
    EXPECT_EQ(dispatch_line(world, "console limit,ghost", false).value(),
              std::vector<std::string>{"unknown console symbol ghost; using 1"});
    EXPECT_EQ(console().preferences.screen_limit, 256);

    unregister_system(world, world.resource<Symbols>().lookup);
    auto gone = parse_console_value(world, "player", warnings);
    ASSERT_FALSE(gone.ok());
    EXPECT_TRUE(gone.error().message().starts_with("console symbol lookup: ")) << gone.error().message();
}
