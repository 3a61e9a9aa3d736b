// labels: game
#include "game/preferences.hpp"

#include <gtest/gtest.h>

#include "fixtures/tools.hpp"

using namespace kelva_game::preferences;

namespace {

class MemoryStore : public PreferenceStore {
public:
    std::map<PreferenceKind, std::string> files;
    std::optional<std::string> fail_write;
    std::optional<std::string> fail_read;
    kelva_base::Result<std::optional<std::string>> read(PreferenceKind kind) override {
        if (fail_read) return kelva_base::Error(*fail_read);
        auto it = files.find(kind);
        if (it == files.end()) return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    }
    kelva_base::Status write(PreferenceKind kind, std::string_view bytes) override {
        if (fail_write) return kelva_base::Error(*fail_write);
        files[kind] = std::string(bytes);
        return {};
    }
};

MenuPreferences valid() {
    MenuPreferences p;
    // Inserted out of order on purpose.
    p.values[603] = 1;
    p.values[601] = 20;
    p.values[504] = 0;
    p.values[602] = 7;
    p.values[505] = 1;
    for (std::size_t i = 0; i < p.bindings.size(); ++i) p.bindings[i] = std::uint8_t(i * 9);
    return p;
}

const char* kValidDocument = R"({
  "values": {
    "504": 0,
    "505": 1,
    "601": 20,
    "602": 7,
    "603": 1
  },
  "bindings": [
    0,
    9,
    18,
    27,
    36,
    45,
    54,
    63,
    72,
    81,
    90,
    99,
    108,
    117,
    126
  ]
})";

}  // namespace

TEST(MenuPreferences, DocumentIsByteExact) {
    EXPECT_EQ(menu_preferences_json(valid()), kValidDocument);
    auto negative = valid();
    negative.values[-3] = -12;
    const auto text = menu_preferences_json(negative);
    EXPECT_EQ(text.find("\"-3\": -12"), 20u);  // lowest number first
    EXPECT_EQ(parse_menu_preferences_json(text).value(), negative);
}

TEST(MenuPreferences, Validation) {
    struct Case {
        const char* what;
        MenuPreferences record;
        const char* error;  // null: valid
    };
    std::vector<Case> cases;
    cases.push_back({"valid", valid(), nullptr});
    {
        auto p = valid();
        p.values.erase(603);
        cases.push_back({"four", p, "menu preferences: expected five settings"});
        p.values[700] = 0;
        p.values[701] = 0;
        cases.push_back({"six", p, "menu preferences: expected five settings"});
    }
    {
        auto p = valid();
        p.values.erase(603);
        p.values[604] = 0;
        cases.push_back({"604 for 603", p, "menu preferences: invalid action 603 value"});
    }
    const std::tuple<std::int32_t, std::int32_t, const char*> ranges[] = {
        {601, 21, "menu preferences: invalid action 601 value"},
        {504, 2, "menu preferences: invalid action 504 value"},
        {504, -1, "menu preferences: invalid action 504 value"},
        {602, 0, nullptr},
        {505, 1, nullptr},
    };
    for (const auto& [key, value, error] : ranges) {
        auto p = valid();
        p.values[key] = value;
        cases.push_back({"range", p, error});
    }
    {
        auto p = valid();
        p.values[602] = 30;
        p.values[504] = 5;  // the first in check order is named
        cases.push_back({"two bad", p, "menu preferences: invalid action 504 value"});
        auto q = valid();
        q.bindings[4] = 139;
        cases.push_back({"139", q, nullptr});
        q.bindings[4] = 140;
        cases.push_back({"140", q, "menu preferences: invalid binding code"});
    }
    for (const auto& c : cases) {
        auto result = kelva_assets::preferences::parse_menu_preferences(c.record);
        if (!c.error) {
            EXPECT_TRUE(result.ok()) << c.what;
        } else {
            ASSERT_FALSE(result.ok()) << c.what;
            EXPECT_EQ(result.error().message(), c.error) << c.what;
        }
    }
}

TEST(Preferences, DefaultResourceRefusesEverything) {
    Preferences prefs;
    EXPECT_EQ(prefs.read_hud().error().message(), "local preference store unavailable");
    EXPECT_EQ(prefs.write_hud("{}").error().message(), "local preference store unavailable");
    EXPECT_EQ(prefs.save_menu(valid()).error().message(), "local preference store unavailable");
    EXPECT_EQ(prefs.menu_state(), Preferences::MenuState::Unavailable);
}

TEST(Preferences, SaveValidatesWritesAndRemembers) {
    auto store = std::make_shared<MemoryStore>();
    auto prefs = load_menu_preferences(store);
    EXPECT_EQ(prefs.menu_state(), Preferences::MenuState::NoneSaved);

    auto bad = valid();
    bad.values[601] = 21;
    EXPECT_EQ(prefs.save_menu(bad).error().message(), "menu preferences: invalid action 601 value");
    EXPECT_TRUE(store->files.empty());

    ASSERT_TRUE(prefs.save_menu(valid()).ok());
    EXPECT_EQ(store->files.at(PreferenceKind::Menu), kValidDocument);
    ASSERT_TRUE(prefs.saved_menu());
    EXPECT_EQ(*prefs.saved_menu(), valid());

    auto changed = valid();
    changed.values[602] = 3;
    store->fail_write = "writing menu.json: disk full";
    EXPECT_EQ(prefs.save_menu(changed).error().message(), "writing menu.json: disk full");
    EXPECT_EQ(*prefs.saved_menu(), valid());
    EXPECT_EQ(store->files.at(PreferenceKind::Menu), kValidDocument);

    // HUD documents go straight through.
    store->fail_write.reset();
    ASSERT_TRUE(prefs.write_hud("{\"a\":1}").ok());
    EXPECT_EQ(prefs.read_hud().value(), "{\"a\":1}");
}

TEST(Preferences, LoadFailuresMakeTheMenuUnavailable) {
    struct Case {
        const char* what;
        std::optional<std::string> document;
        std::optional<std::string> read_error;
        std::string message_start;
    };
    auto six = valid();
    six.values[1] = 0;
    const Case cases[] = {
        {"not json", std::string("{"), std::nullopt, "local menu preferences: EOF while parsing"},
        {"invalid record", menu_preferences_json(six), std::nullopt,
         "local menu preferences: menu preferences: expected five settings"},
        {"short bindings", std::string(R"({"values":{},"bindings":[1]})"), std::nullopt,
         "local menu preferences: invalid length 1, expected an array of length 15 at line 1 column 26"},
        {"empty file", std::string(), std::nullopt,
         "local menu preferences: EOF while parsing a value at line 1 column 0"},
        {"code above a byte", std::string(R"({"values":{},"bindings":[256,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})"), std::nullopt,
         "local menu preferences: invalid value: integer `256`, expected u8 at line 1 column 28"},
        {"read failure", std::nullopt, std::string("reading menu.json: denied"),
         "local menu preferences: reading menu.json: denied"},
    };
    for (const auto& c : cases) {
        auto store = std::make_shared<MemoryStore>();
        if (c.document) store->files[PreferenceKind::Menu] = *c.document;
        store->fail_read = c.read_error;
        auto prefs = load_menu_preferences(store);
        ASSERT_EQ(prefs.menu_state(), Preferences::MenuState::Unavailable) << c.what;
        EXPECT_EQ(prefs.unavailable_message().rfind(c.message_start, 0), 0u) << prefs.unavailable_message();
        // A standing load failure refuses saving, even with a store.
        EXPECT_EQ(prefs.save_menu(valid()).error().message(), prefs.unavailable_message());
        EXPECT_TRUE(prefs.has_store());
    }
    auto store = std::make_shared<MemoryStore>();
    store->files[PreferenceKind::Menu] = kValidDocument;
    auto loaded = load_menu_preferences(store);
    ASSERT_TRUE(loaded.saved_menu());
    EXPECT_EQ(*loaded.saved_menu(), valid());
}

TEST(FolderPreferenceStore, FilesInTheRoot) {
    kelva_fixtures::TempDir dir;
    auto store = std::make_shared<FolderPreferenceStore>(dir / "state");
    EXPECT_FALSE(store->read(PreferenceKind::Logbook).value().has_value());
    auto prefs = load_menu_preferences(store);
    ASSERT_TRUE(prefs.save_menu(valid()).ok());
    EXPECT_EQ(kelva_fixtures::read_file(dir / "state" / "menu.json"), kValidDocument);
    ASSERT_TRUE(prefs.write_hud("{}").ok());
    EXPECT_EQ(kelva_fixtures::read_file(dir / "state" / "hud.json"), "{}");
    EXPECT_EQ(*load_menu_preferences(store).saved_menu(), valid());

    kelva_fixtures::write_file(dir / "state" / "logbook.json", "\"\xff\"");
    auto bad = store->read(PreferenceKind::Logbook);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().chained(),
              "reading " + (dir / "state" / "logbook.json").string() + ": stream did not contain valid UTF-8");
}

TEST(FolderPreferenceStore, NeverWritesInsideTheInstall) {
    kelva_fixtures::TempDir dir;
    std::filesystem::create_directories(dir / "install");
    auto inside = std::make_shared<FolderPreferenceStore>(dir / "install" / "state");
    inside->set_install_root(dir / "install");
    auto refused = inside->write(PreferenceKind::Hud, "{}");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().chained().find("cache must be outside the original install"), std::string::npos)
        << refused.error().chained();
    EXPECT_FALSE(std::filesystem::exists(dir / "install" / "state"));

    auto outside = std::make_shared<FolderPreferenceStore>(dir / "state");
    outside->set_install_root(dir / "install");
    ASSERT_TRUE(outside->write(PreferenceKind::Hud, "{}").ok());
    EXPECT_EQ(kelva_fixtures::read_file(dir / "state" / "hud.json"), "{}");
}
