// labels: launch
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
        {"# caf\xc3\xa9 \xce\x99\nscene = \"\xce\x99\"\nnote = '''\n\xe3\x81\x82\n'''\n", Settings{"\xce\x99", Fidelity{}, "127.0.0.1:7117"}},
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
    }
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
    EXPECT_EQ(dir.error().message(), "Is a directory");
    // Text that is not UTF-8 fails the read, not the TOML reader, even inside a string.
    kelva_fixtures::write_file(tmp / "settings.toml", "scene = \"\xff\"\n");
    auto bytes = kelva::load_settings_from(tmp.path());
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().chained(), "stream did not contain valid UTF-8");
}
