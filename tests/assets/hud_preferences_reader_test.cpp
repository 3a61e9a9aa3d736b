// labels: readers
// The local HUD preference file: its reader, the pretty form the HUD writes,
// and the all-or-nothing choice against the HUD document's values.
#include <gtest/gtest.h>

#include "assets/hud/hud_records.hpp"
#include "assets/preferences/hud_preferences.hpp"
#include "reader_cases.hpp"

namespace {

namespace prefs = kelva_assets::preferences;
using kelva_base::Error;
using kelva_base::Result;
using prefs::HudPreferences;

Result<std::optional<std::string>> file(std::string text) { return std::optional<std::string>(std::move(text)); }

TEST(HudPreferencesReader, Cases) {
    kelva_test_readers::expect_cases<HudPreferences>({
        {R"({"candle_mode":1,"walk_mode":true,"auto_defend":false,"fourth":[1]})", "ok"},
        {R"([2,true,false])", "ok"},
        {R"([2,true])", "invalid length 2, expected struct HudPreferences with 3 elements"},
        {R"({"candle_mode":1,"auto_defend":false})", "missing field `walk_mode`"},
        {R"({"auto_defend":false})", "missing field `candle_mode`"},
        {R"({"candle_mode":256,"walk_mode":true,"auto_defend":false})", "invalid value: integer `256`, expected u8"},
        {R"({"candle_mode":-1,"walk_mode":true,"auto_defend":false})", "invalid value: integer `-1`, expected u8"},
        {R"({"candle_mode":1.0,"walk_mode":true,"auto_defend":false})", "invalid type: floating point `1.0`, expected u8"},
        {R"({"candle_mode":1,"candle_mode":1})", "duplicate field `candle_mode`"},
        {R"([0,false,false] {})", "trailing characters"},
        {R"([0,false,false] x)", "trailing characters"},
    });
    EXPECT_EQ(prefs::read_hud_preferences("[2,true,false]").value(), (HudPreferences{2, true, false}));
}

TEST(HudPreferencesWriter, PrettyFormReadsBack) {
    const HudPreferences p{1, true, false};
    EXPECT_EQ(prefs::hud_preferences_json(p), "{\n  \"candle_mode\": 1,\n  \"walk_mode\": true,\n  \"auto_defend\": false\n}");
    for (std::uint8_t mode = 0; mode < 3; ++mode)
        for (int bits = 0; bits < 4; ++bits) {
            const HudPreferences v{mode, (bits & 1) != 0, (bits & 2) != 0};
            EXPECT_EQ(prefs::read_hud_preferences(prefs::hud_preferences_json(v)).value(), v);
        }
}

TEST(HudPreferencesChoice, FileOrDocumentNeverMixed) {
    const HudPreferences document{1, false, true};
    struct Row {
        const char* name;
        Result<std::optional<std::string>> file;
        HudPreferences values;
        std::string warning;  // empty: none
    };
    const std::vector<Row> rows = {
        {"no file", std::optional<std::string>(), document, ""},
        {"valid file", file(R"({"candle_mode":2,"walk_mode":true,"auto_defend":false})"), {2, true, false}, ""},
        {"candle mode 3", file(R"({"candle_mode":3,"walk_mode":true,"auto_defend":false})"), document,
         "hud: local HUD preferences: candle_mode must be 0, 1 or 2"},
        {"candle mode 256", file(R"({"candle_mode":256,"walk_mode":true,"auto_defend":false})"), document,
         "hud: invalid value: integer `256`, expected u8 at line 1 column 18"},
        {"missing walk mode", file(R"({"candle_mode":0,"auto_defend":false})"), document,
         "hud: missing field `walk_mode` at line 1 column 36"},
        {"second value", file("[0,true,true]\n[0,true,true]"), document, "hud: trailing characters at line 2 column 1"},
        {"empty", file(""), document, "hud: EOF while parsing a value at line 1 column 0"},
        {"no store", Error("local preference store unavailable"), document, "hud: local preference store unavailable"},
        {"unreadable", Error("reading hud.json").context("local state"), document, "hud: local state: reading hud.json"},
    };
    for (const auto& row : rows) {
        const auto choice = prefs::choose_hud_preferences(row.file, document);
        EXPECT_EQ(choice.values, row.values) << row.name;
        EXPECT_EQ(choice.warning.value_or(""), row.warning) << row.name;
    }
}

TEST(HudPreferencesChoice, SavingWritesAllThreeAndWarnsOnFailure) {
    std::string written;
    auto store = [&](std::string_view bytes) -> kelva_base::Status {
        written = bytes;
        return {};
    };
    // The candle mode steps from 2 back to 0; the other two stay.
    EXPECT_FALSE(prefs::save_hud_preferences({0, true, false}, store));
    EXPECT_EQ(prefs::read_hud_preferences(written).value(), (HudPreferences{0, true, false}));
    const auto choice = prefs::choose_hud_preferences(file(written), {2, false, true});
    EXPECT_EQ(choice.values, (HudPreferences{0, true, false}));

    auto refuse = [](std::string_view) -> kelva_base::Status { return Error("local preference store unavailable"); };
    EXPECT_EQ(prefs::save_hud_preferences({0, true, false}, refuse).value_or(""), "hud: local preference store unavailable");

    kelva_assets::hud::HudAsset h;
    h.candle_mode = 2;
    h.walk_mode = true;
    EXPECT_EQ(prefs::hud_document_preferences(h), (HudPreferences{2, true, false}));
}

}  // namespace
