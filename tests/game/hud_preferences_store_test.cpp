// labels: readers
// The HUD's three settings through the real preference store: the choice
// reads the "hud" file the HUD wrote, and without a store both reading and
// saving warn while the document's values stay in effect.
#include <gtest/gtest.h>

#include "assets/preferences/hud_preferences.hpp"
#include "fixtures/tools.hpp"
#include "game/preferences.hpp"

namespace {

namespace prefs = kelva_assets::preferences;
namespace game = kelva_game::preferences;

TEST(HudPreferencesStore, WrittenFileIsChosenOverTheDocument) {
    kelva_fixtures::TempDir dir;
    auto store = std::make_shared<game::FolderPreferenceStore>(dir.path());
    const auto p = game::Preferences::none_saved(store);
    const prefs::HudPreferences document{2, false, true};

    const auto first = prefs::choose_hud_preferences(p.read_hud(), document);
    EXPECT_EQ(first.values, document);
    EXPECT_FALSE(first.warning);

    const auto save = [&](std::string_view bytes) { return p.write_hud(bytes); };
    EXPECT_FALSE(prefs::save_hud_preferences({0, false, true}, save));
    EXPECT_EQ(kelva_fixtures::read_file(dir / "hud.json"),
              "{\n  \"candle_mode\": 0,\n  \"walk_mode\": false,\n  \"auto_defend\": true\n}");
    EXPECT_EQ(prefs::choose_hud_preferences(p.read_hud(), document).values, (prefs::HudPreferences{0, false, true}));

    // A damaged file costs one warning and nothing of it is used.
    kelva_fixtures::write_file(dir / "hud.json", R"({"candle_mode":1,"walk_mode":true})");
    const auto damaged = prefs::choose_hud_preferences(p.read_hud(), document);
    EXPECT_EQ(damaged.values, document);
    EXPECT_EQ(damaged.warning.value_or(""), "hud: missing field `auto_defend` at line 1 column 33");
}

TEST(HudPreferencesStore, NoStoreWarnsOnReadAndSave) {
    const game::Preferences none;
    const prefs::HudPreferences document{1, true, true};
    const auto chosen = prefs::choose_hud_preferences(none.read_hud(), document);
    EXPECT_EQ(chosen.values, document);
    EXPECT_EQ(chosen.warning.value_or(""), "hud: local preference store unavailable");
    EXPECT_EQ(prefs::save_hud_preferences({0, true, true}, [&](std::string_view b) { return none.write_hud(b); })
                  .value_or(""),
              "hud: local preference store unavailable");
}

}  // namespace
