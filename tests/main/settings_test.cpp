// labels: launch
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fixtures/tools.hpp"
#include "main/settings.hpp"

using kelva::Settings;
using kelva_game::fidelity::Fidelity;
using kelva_game::fidelity::Mode;

TEST(SettingsFile, AcceptedTexts) {
    Fidelity camera_modern{};
    camera_modern.camera = Mode::Modern;
    Fidelity first_two{};
    first_two.player_controller = Mode::Modern;
    Fidelity aniso{};
    aniso.anisotropic_filtering = Mode::Modern;
    struct Case {
        const char* text;
        Settings expected;
    } cases[] = {
        {"", Settings{}},
        {"other = 1\n[elsewhere]\nnested = { a = [1, 2] }\n", Settings{}},
        {"Scene = \"X\"\n", Settings{}},
        {"scene = \"TOWN\"\n", Settings{"TOWN", Fidelity{}, "127.0.0.1:7117"}},
        {"control_addr = \"127.0.0.1:9000\"\n", Settings{"ISLAND", Fidelity{}, "127.0.0.1:9000"}},
        {"[fidelity]\ncamera = \"modern\"\n", Settings{"ISLAND", camera_modern, "127.0.0.1:7117"}},
        {"fidelity = [\"modern\", \"faithful\"]\n", Settings{"ISLAND", first_two, "127.0.0.1:7117"}},
        {"fidelity = { camera = { modern = {} } }\n", Settings{"ISLAND", camera_modern, "127.0.0.1:7117"}},
        {"fidelity = { camera = { modern = [] }, other = 5 }\n", Settings{"ISLAND", camera_modern, "127.0.0.1:7117"}},
        {"[fidelity]\nanisotropic_filtering = \"modern\"\n", Settings{"ISLAND", aniso, "127.0.0.1:7117"}},
        {"# caf\xc3\xa9 \xce\x99\nscene = \"island\"\nnote = '''\n\xe3\x81\x82\n'''\n", Settings{"ISLAND", Fidelity{}, "127.0.0.1:7117"}},
        {"fidelity = [\"faithful\",\"faithful\",\"faithful\",\"faithful\",\"faithful\",\"faithful\",\"faithful\","
         "\"faithful\",\"modern\",\"modern\",\"extra\"]\n",
         Settings{"ISLAND", aniso, "127.0.0.1:7117"}},
    };
    for (const auto& c : cases) {
        auto r = kelva::settings_from_toml(c.text);
        ASSERT_TRUE(r.ok()) << c.text << " -> " << r.error().message();
        EXPECT_EQ(*r, c.expected) << c.text;
    }
}

TEST(SettingsFile, RefusedTextsNameTheFault) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[fidelity]\nwater = \"Modern\"\n", "unknown variant `Modern`, expected `faithful` or `modern`"},
        {"[fidelity]\nwater = 1\n", "wanted string or table"},
        {"[fidelity]\nwater = true\n", "wanted string or table"},
        {"fidelity = { water = {} }\n", "wanted exactly 1 element, found 0 elements"},
        {"fidelity = { water = { modern = {}, faithful = {} } }\n", "wanted exactly 1 element, more than 1 element"},
        {"fidelity = { water = { modern = { a = 1 } } }\n", "expected empty table"},
        {"fidelity = { water = { modern = [1] } }\n", "expected empty array"},
        {"fidelity = { water = { modern = 3 } }\n", "expected table, found integer `3`"},
        {"fidelity = { water = { shiny = {} } }\n", "unknown variant `shiny`, expected `faithful` or `modern`"},
        {"scene = 5\n", "invalid type: integer `5`, expected a string"},
        {"control_addr = false\n", "invalid type: boolean `false`, expected a string"},
        {"fidelity = \"modern\"\n", "invalid type: string \"modern\", expected struct Fidelity"},
        {"scene = \"A\"\nscene = \"B\"\n", ""},
        {"this is not toml", ""},
        {"\xce\x99]", "non-ASCII character outside a string or comment"},
        {"scene = \"a\"\nx = \xe3\x81\x82\n", "line 2, column 5"},
        // Numbers beyond the reader's 64-bit types, also under keys that are otherwise skipped.
        {"x = 99999999999999999999\n", "integer number overflowed"},
        {"[other]\ny = 0x1FFFFFFFFFFFFFFFF\n", "integer number overflowed"},
        {"x = -9223372036854775809\n", "integer number overflowed"},
        {"x = 1e999\n", "floating-point number overflowed"},
        // The first bad key in the file's order is the one reported.
        {"control_addr = 1\nscene = 2\n", "line 1, column 16\n"},
        {"scene = 2\ncontrol_addr = 1\n", "invalid type: integer `2`, expected a string"},
    };
    for (const auto& c : cases) {
        auto r = kelva::settings_from_toml(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error().message().find(c.message), std::string::npos) << c.text << " -> " << r.error().message();
        EXPECT_NE(r.error().message().find("line "), std::string::npos) << "position shown: " << r.error().message();
        // The place is also carried as a value, the same as the one shown.
        ASSERT_TRUE(r.error().position()) << c.text;
        const kelva_base::Position at = *r.error().position();
        EXPECT_NE(r.error().message().find("line " + std::to_string(at.line) + ", column " + std::to_string(at.column)),
                  std::string::npos)
            << c.text;
    }
}

TEST(SettingsFile, SceneIsCheckedBeforeItNamesAPath) {
    // The scene becomes part of cache paths: refused like a malformed file, but
    // only reported when the settings value is used (see the program's run).
    for (const char* text : {"scene = \"../x\"\n", "scene = \"\"\n", "scene = \"a/b\"\n", "scene = \"\xce\x99\"\n"}) {
        auto r = kelva::settings_from_toml(text);
        ASSERT_TRUE(r.ok()) << text;
        ASSERT_TRUE(r->scene_refused) << text;
        EXPECT_NE(r->scene_refused->message().find("scene must be a WORLD.INI ID or an alphanumeric map stem"),
                  std::string::npos)
            << r->scene_refused->message();
        EXPECT_NE(r->scene_refused->message().find("line 1, column 9"), std::string::npos) << r->scene_refused->message();
        EXPECT_EQ(r->scene, "ISLAND") << "the refused text is never kept";
    }
    auto lower = kelva::settings_from_toml("scene = \"harbour_2\"\n");
    ASSERT_TRUE(lower.ok());
    EXPECT_EQ(lower->scene, "HARBOUR_2");
    EXPECT_FALSE(lower->scene_refused);
}

TEST(SettingsFile, LoadingFromTheRoot) {
    kelva_fixtures::TempDir tmp;
    auto missing = kelva::load_settings_from(tmp.path());
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(*missing, Settings{});
    kelva_fixtures::write_file(tmp / "settings.toml", "scene = \"TOWN\"\n");
    EXPECT_EQ(kelva::load_settings_from(tmp.path())->scene, "TOWN");
    // A folder in the file's place is an error, not the defaults.
    kelva_fixtures::TempDir other;
    std::filesystem::create_directory(other / "settings.toml");
    auto dir = kelva::load_settings_from(other.path());
    ASSERT_FALSE(dir.ok());
    EXPECT_EQ(dir.error().chained(), "reading " + (other / "settings.toml").string() + ": Is a directory");
    // Text that is not UTF-8 fails the read, not the TOML reader, even inside a string.
    kelva_fixtures::write_file(tmp / "settings.toml", "scene = \"\xff\"\n");
    auto bytes = kelva::load_settings_from(tmp.path());
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().chained(),
              "reading " + (tmp / "settings.toml").string() + ": stream did not contain valid UTF-8");
}

TEST(SettingsFile, HostileFiles) {
    // A FIFO is refused at once instead of waiting for a writer.
    kelva_fixtures::TempDir fifo;
    ASSERT_EQ(::mkfifo((fifo / "settings.toml").c_str(), 0600), 0);
    auto piped = kelva::load_settings_from(fifo.path());
    ASSERT_FALSE(piped.ok());
    EXPECT_EQ(piped.error().chained(), "reading " + (fifo / "settings.toml").string() + ": not a regular file");

    // Far larger than any settings file: refused before it is read, naming the limit.
    kelva_fixtures::TempDir big;
    kelva_fixtures::write_file(big / "settings.toml", "x = [" + std::string((1u << 20), ' ') + "]\n");
    auto large = kelva::load_settings_from(big.path());
    ASSERT_FALSE(large.ok());
    EXPECT_EQ(large.error().chained(),
              "reading " + (big / "settings.toml").string() + ": file is too large (limit 1048576 bytes)");
}

TEST(SettingsFile, DeepNestingIsRefusedBeforeParsing) {
    // Each of these would take the TOML library one stack frame per level; about 35 000 levels
    // overflow the stack. Refused with the place where the nesting passes the limit.
    auto dotted = [](int parts, const char* sep) {
        std::string key = "a";
        for (int i = 1; i < parts; ++i) key += std::string(sep) + "a";
        return key;
    };
    auto nested = [](int levels) {
        std::string v;
        for (int i = 0; i < levels; ++i) v += "{a=";
        v += "1";
        for (int i = 0; i < levels; ++i) v += "}";
        return v;
    };
    struct Case {
        std::string text;
        const char* where;  // nullptr: accepted
    };
    const Case cases[] = {
        {dotted(35000, ".") + " = 1\n", "line 1, column 512\n"},
        {"[" + dotted(35000, ".") + "]\n", "line 1, column 513\n"},
        {"[[" + dotted(35000, " . ") + "]]\n", "line 1, column 1025\n"},
        {"\"q\"." + dotted(35000, ".\"a\".") + " = 1\n", "line 1, column 768\n"},
        {dotted(256, ".") + " = 1\n", nullptr},
        {"[" + dotted(200, ".") + "]\n" + dotted(56, ".") + " = 1\n", nullptr},
        {"[" + dotted(200, ".") + "]\n" + dotted(57, ".") + " = 1\n", "line 2, column 112\n"},
        // Inline tables stack on the key that holds them; a key inside adds its own parts.
        {"[" + dotted(200, ".") + "]\nx = " + nested(20) + "\n", nullptr},
        {"[" + dotted(200, ".") + "]\nx = " + nested(60) + "\n", "line 2, column 173\n"},
        {"x = " + nested(100) + "\n", nullptr},
        {"x = {" + dotted(30, ".") + " = " + nested(230) + "}\n", "line 1, column "},
        {"[" + dotted(200, ".") + "]\nx = " + std::string(60, '[') + std::string(60, ']') + "\n", "line 2, column 61\n"},
        // Dots inside strings, comments and numbers are no key parts.
        {"scene = \"" + dotted(1000, ".") + "\"\n# " + dotted(1000, ".") + "\nf = 1.5\n", nullptr},
    };
    for (const auto& c : cases) {
        auto r = kelva::settings_from_toml(c.text);
        if (!c.where) {
            EXPECT_TRUE(r.ok()) << c.text.substr(0, 80) << ": " << r.error().message().substr(0, 300);
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.text.substr(0, 80);
        const std::string& m = r.error().message();
        EXPECT_NE(m.find(c.where), std::string::npos) << m.substr(0, 400);
        EXPECT_NE(m.find("keys and tables nest deeper than 256 levels"), std::string::npos) << m.substr(0, 400);
        // The echoed line is cut: the message stays small whatever the line's length.
        EXPECT_LT(m.size(), 1200u) << c.text.substr(0, 80);
    }
}

TEST(SettingsFile, EchoedTextIsCut) {
    const std::string long_word(50000, 'w');
    auto r = kelva::settings_from_toml("fidelity = { camera = \"" + long_word + "\" }\n");
    ASSERT_FALSE(r.ok());
    const std::string& m = r.error().message();
    EXPECT_NE(m.find("unknown variant `" + long_word.substr(0, 256) + "\u2026`, expected `faithful` or `modern`"),
              std::string::npos)
        << m.substr(0, 600);
    EXPECT_LT(m.size(), 1200u);
    // The line shown under the position is cut too, the marker kept within it.
    auto line = kelva::settings_from_toml("x = \"" + long_word + "\" y\n");
    ASSERT_FALSE(line.ok());
    EXPECT_LT(line.error().message().size(), 1200u) << line.error().message().substr(0, 600);
    EXPECT_NE(line.error().message().find("\u2026\n"), std::string::npos);
}
