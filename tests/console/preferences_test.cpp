// labels: console
#include "console/preferences.hpp"

#include <gtest/gtest.h>

#include "console/values.hpp"
#include "formats/import/cpf.hpp"

using namespace kelva_console::preferences;
using kelva_console::editor::ConsoleStorage;

namespace {

class MemoryStorage : public ConsoleStorage {
public:
    std::vector<ConsolePreferences> saved;
    std::vector<std::string> logs;
    std::optional<std::string> fail;
    kelva_base::Result<std::optional<ConsolePreferences>> load() override { return std::optional<ConsolePreferences>(); }
    kelva_base::Status save(const ConsolePreferences& p) override {
        if (fail) return kelva_base::Error(*fail);
        saved.push_back(p);
        return {};
    }
    kelva_base::Status write_log(std::string_view text) override {
        if (fail) return kelva_base::Error(*fail);
        logs.emplace_back(text);
        return {};
    }
};

// Numbers as the console reads them; names go to a lookup that knows none.
const ValueParser kParse = [](std::string_view text, std::vector<std::string>& warnings) {
    static const kelva_console::values::SymbolLookup none =
        [](const std::string&) -> kelva_base::Result<std::optional<std::uint32_t>> {
        return std::optional<std::uint32_t>();
    };
    return kelva_console::values::parse_console_value(text, warnings, &none);
};

kelva_base::Result<std::vector<std::string>> run(Console& console, std::string_view arguments) {
    return run_console_command(console, arguments, kParse);
}

const char* kUnknownTail =
    "; use console show, clear, write, save, font, shadow, paper, col0..3, hex,number or limit,number";

}  // namespace

TEST(ConsoleCommand, ShowOnANewConsole) {
    Console console;
    EXPECT_EQ(run(console, "show").value(),
              (std::vector<std::string>{"font=0 shadow=0 paper_disabled=0", "colors=[0, 13, 9, 0] background=0",
                                        "hex=16 limit=0"}));
    console.preferences.screen_limit = -300;  // division truncates toward zero
    EXPECT_EQ(run(console, "show").value()[2], "hex=16 limit=-1");
}

TEST(ConsoleCommand, TogglesCycleBack) {
    Console console;
    (void)run(console, "font");
    EXPECT_EQ(console.preferences.font, 1u);
    (void)run(console, "font");
    EXPECT_EQ(console.preferences.font, 0u);
    console.preferences.font = 6;
    (void)run(console, "font");
    EXPECT_EQ(console.preferences.font, 1u);
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(run(console, "col1").ok());
    EXPECT_EQ(console.preferences.colors[1], 13u);
    (void)run(console, "col2");
    EXPECT_EQ(console.preferences.colors[2], 10u);
    (void)run(console, "shadow");
    EXPECT_EQ(console.preferences.shadow, 1u);
    (void)run(console, " shadow , ");
    EXPECT_EQ(console.preferences.shadow, 0u);
}

TEST(ConsoleCommand, Col3NeedsPaperOffAndAPalette) {
    Console console;
    EXPECT_EQ(run(console, "col3").error().message(), "console col3 requires paper off");
    (void)run(console, "paper");
    EXPECT_EQ(console.preferences.paper_disabled, 1u);
    EXPECT_EQ(run(console, "col3").error().message(), "console col3 requires the current world palette");
    EXPECT_EQ(console.preferences.colors[3], 0u);
    std::array<std::uint8_t, 16> palette{};
    for (int i = 0; i < 16; ++i) palette[i] = std::uint8_t(200 + i);
    console.world_palette = palette;
    ASSERT_TRUE(run(console, "col3").ok());
    EXPECT_EQ(console.preferences.colors[3], 1u);
    EXPECT_EQ(console.preferences.background, 201);
    console.preferences.colors[3] = 15;
    (void)run(console, "col3");
    EXPECT_EQ(console.preferences.colors[3], 0u);
    EXPECT_EQ(console.preferences.background, 200);
}

TEST(ConsoleCommand, LimitAndHex) {
    struct Case {
        const char* arguments;
        std::optional<std::int32_t> screen_limit;  // none: refused
        const char* error;
    };
    const Case cases[] = {
        {"limit", 0, nullptr},
        {"limit,300", 300 * 256, nullptr},
        {"limit,12", 12 * 256, nullptr},
        {"limit, 12", 256, nullptr},  // the value is not trimmed: " 12" reads as a name
        {"limit,301", std::nullopt, "console limit must be between 0 and 300"},
        {"limit,-1", std::nullopt, "console limit must be between 0 and 300"},
        {"limit,\"ab", std::nullopt, "quoted console value requires four following bytes"},
    };
    for (const auto& c : cases) {
        Console console;
        console.preferences.screen_limit = 5 * 256;
        auto result = run(console, c.arguments);
        if (c.screen_limit) {
            ASSERT_TRUE(result.ok()) << c.arguments;
            EXPECT_EQ(console.preferences.screen_limit, *c.screen_limit) << c.arguments;
        } else {
            ASSERT_FALSE(result.ok()) << c.arguments;
            EXPECT_EQ(result.error().message(), c.error);
            EXPECT_EQ(console.preferences.screen_limit, 5 * 256);
        }
    }
    Console console;
    EXPECT_EQ(run(console, "hex").error().message(), "usage: console hex,number");
    EXPECT_EQ(run(console, "hex,  ").error().message(), "usage: console hex,number");
    (void)run(console, "hex,0x20");
    EXPECT_EQ(console.preferences.hex_lines, 32);
    (void)run(console, "hex,-7");
    EXPECT_EQ(console.preferences.hex_lines, -7);
    EXPECT_EQ(run(console, "limit,x").value(), std::vector<std::string>{"unknown console symbol x; using 1"});
    EXPECT_EQ(console.preferences.screen_limit, 256);
}

TEST(ConsoleCommand, UnknownOptions) {
    Console console;
    EXPECT_EQ(run(console, "").error().message(), std::string("unknown console option ") + kUnknownTail);
    EXPECT_EQ(run(console, "col4").error().message(), std::string("unknown console option col4") + kUnknownTail);
    EXPECT_EQ(run(console, "sh,ow").error().message(), std::string("unknown console option sh") + kUnknownTail);
    EXPECT_EQ(run(console, "sh ow").value().size(), 3u);  // blanks inside the option are removed
}

TEST(ConsoleCommand, PreferenceErrorBlocksChanges) {
    Console console;
    console.preference_error = "SALTMERE.CPF: unsupported GUI color index";
    EXPECT_EQ(run(console, "paper").error().message(), "SALTMERE.CPF: unsupported GUI color index");
    EXPECT_EQ(run(console, "nonsense").error().message(), "SALTMERE.CPF: unsupported GUI color index");
    EXPECT_EQ(console.preferences.paper_disabled, 0u);
    const auto shown = run(console, "show").value();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[3], "SALTMERE.CPF: unsupported GUI color index");
    EXPECT_TRUE(run(console, "clear").ok());
    EXPECT_TRUE(console.lines.empty());
}

TEST(ConsoleCommand, SaveAndWrite) {
    Console console;
    EXPECT_EQ(run(console, "save").error().message(), "console storage is unavailable");
    EXPECT_EQ(run(console, "write").error().message(), "console storage is unavailable");
    auto storage = std::make_unique<MemoryStorage>();
    auto* memory = storage.get();
    console.storage = std::move(storage);
    (void)run(console, "paper");
    EXPECT_EQ(run(console, "save").value(), std::vector<std::string>{"SALTMERE.CPF saved."});
    ASSERT_EQ(memory->saved.size(), 1u);
    EXPECT_EQ(memory->saved[0], console.preferences);
    const auto bytes = olvex::import::cpf::cpf_bytes(memory->saved[0]);
    EXPECT_EQ(olvex::import::cpf::parse_cpf(bytes).value(), console.preferences);

    console.echo_input("console write");
    EXPECT_EQ(run(console, "write").value(), std::vector<std::string>{"CONSOLE.LOG written."});
    EXPECT_EQ(memory->logs.back(), " SaltMere Console\n> console write\n");

    memory->fail = "writing CONSOLE.LOG: read-only";
    EXPECT_EQ(run(console, "write").error().message(), "writing CONSOLE.LOG: read-only");
    EXPECT_EQ(run(console, "save").error().message(), "writing CONSOLE.LOG: read-only");
}

TEST(ConsoleLog, Prefixes) {
    const std::vector<ConsoleLine> lines = {{"SaltMere Console", true}, {"console show", false}, {"", true}, {"", false}};
    EXPECT_EQ(log_text(lines), " SaltMere Console\n> console show\n \n> \n");
    EXPECT_EQ(log_text({}), "");
}
