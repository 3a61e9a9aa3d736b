// labels: game
#include "game/cheats.hpp"

#include "base/json.hpp"

#include <gtest/gtest.h>

#include "fixtures/cht_writer.hpp"

using namespace kelva_game::cheats;

namespace {

class RecordingSaver : public CheatFileSaver {
public:
    std::vector<CheatFile> saved;
    std::optional<std::string> fail;
    kelva_base::Status save(const CheatFile& file) override {
        if (fail) return kelva_base::Error(*fail);
        saved.push_back(file);
        return {};
    }
};

Cheats loaded(std::shared_ptr<CheatFileSaver> saver = nullptr,
              const std::vector<std::pair<std::size_t, std::uint32_t>>& values = {}) {
    return Cheats::ready(decode_cheat_file(kelva_fixtures::cht_file(values)).value(), std::move(saver));
}

using Query = kelva_base::Result<bool> (Cheats::*)() const;
struct QueryRow {
    const char* name;
    Query query;
    const char* slot;
};
const QueryRow kQueries[] = {
    {"task_active", &Cheats::task_active, "task"},
    {"magiccarpet_active", &Cheats::magiccarpet_active, "magiccarpet"},
    {"yeahbaby_active", &Cheats::yeahbaby_active, "yeahbaby"},
    {"goldfinger_active", &Cheats::goldfinger_active, "goldfinger"},
    {"animation_on", &Cheats::animation_on, "animation"},
    {"animation_set", &Cheats::animation_set, "animation"},
    {"animation_clear", &Cheats::animation_clear, "animation"},
    {"drevil_active", &Cheats::drevil_active, "drevil"},
    {"neversaydie_active", &Cheats::neversaydie_active, "neversaydie"},
    {"drno_active", &Cheats::drno_active, "drno"},
    {"moonraker_active", &Cheats::moonraker_active, "moonraker"},
};

}  // namespace

TEST(Cheats, ClassificationIsExact) {
    const std::pair<const char*, const char*> cases[] = {
        {"oracle", "list"},           {"savecheats", "save"},
        {"neversaydie", "player_distance"}, {"goldfinger", "torch_retention"},
        {"drno", "actor_update_skip"}, {"magiccarpet", "magic_carpet"},
        {"drevil", "damage_suppression"}, {"yeahbaby", "ground_bypass"},
        {"moonraker", "player_collision_skip"}, {"oddjob", "recognized_only"},
        {"nodemarker", "recognized_only"}, {"task", "task_system"},
        {"animation", "animation_system"}, {"Oracle", "unsupported"},
        {"oracle ", "unsupported"},   {"", "unsupported"},
    };
    for (const auto& [word, text] : cases) EXPECT_EQ(cheat_effect_text(classify_cheat_word(word)), text) << word;
}

TEST(Cheats, DefaultResourceRefusesEverything) {
    Cheats cheats;
    for (const auto& row : kQueries) {
        auto answer = (cheats.*row.query)();
        ASSERT_FALSE(answer.ok()) << row.name;
        EXPECT_EQ(answer.error().message(), "cheat storage is not initialized");
    }
    EXPECT_EQ(cheats.apply("drno").error().message(), "cheat storage is not initialized");
    EXPECT_EQ(cheats.toggle_or_set("drno").error().message(), "cheat storage is not initialized");
    EXPECT_EQ(cheats.snapshot().error().message(), "cheat storage is not initialized");
    EXPECT_EQ(cheats.storage().error().message(), "cheat storage is not initialized");
    const auto inspection = cheats.inspect();
    EXPECT_FALSE(inspection.ready);
    EXPECT_EQ(inspection.error, "cheat storage is not initialized");
    EXPECT_TRUE(inspection.entries.empty());
}

TEST(Cheats, UnavailableStorageReportsItsOwnText) {
    auto cheats = Cheats::unavailable("SALTMERE.CHT: broken");
    EXPECT_EQ(cheats.drno_active().error().message(), "SALTMERE.CHT: broken");
    EXPECT_EQ(cheats.inspect().error, "SALTMERE.CHT: broken");
    cheats.install(empty_cheat_file());
    EXPECT_FALSE(cheats.drno_active().value());
}

TEST(Cheats, QueriesFollowTheirSlotTests) {
    // Per query, the answers for slot values 0, 1 and 2.
    const std::map<std::string, std::array<bool, 3>> expected = {
        {"task_active", {false, true, false}},       {"magiccarpet_active", {false, true, false}},
        {"yeahbaby_active", {false, true, true}},    {"goldfinger_active", {false, true, true}},
        {"animation_on", {false, true, false}},      {"animation_set", {false, true, true}},
        {"animation_clear", {true, false, false}},   {"drevil_active", {false, true, true}},
        {"neversaydie_active", {false, true, true}}, {"drno_active", {false, true, true}},
        {"moonraker_active", {false, true, true}},
    };
    for (const auto& row : kQueries) {
        for (std::uint32_t value : {0u, 1u, 2u}) {
            auto cheats = loaded();
            ASSERT_TRUE(cheats.apply(row.slot, value).ok());
            EXPECT_EQ((cheats.*row.query)().value(), expected.at(row.name)[value]) << row.name << " " << value;
        }
    }
}

TEST(Cheats, MissingSlotIsNamed) {
    auto cheats = Cheats::ready(CheatFile({{std::string("oracle"), 0}, {std::nullopt, 1}}));
    EXPECT_EQ(cheats.drno_active().error().message(), "missing drno state");
    EXPECT_EQ(cheats.apply("drno").error().message(), "unknown cheat drno");
    EXPECT_EQ(cheats.toggle_or_set("drno").error().message(), "unknown cheat drno");
}

TEST(Cheats, ApplyTogglesAndStores) {
    auto cheats = loaded();
    EXPECT_EQ(cheats.apply("drno").value(), CheatEffect::ActorUpdateSkip);
    EXPECT_EQ(cheats.storage().value().get("drno"), 1u);
    EXPECT_TRUE(cheats.drno_active().value());
    EXPECT_EQ(cheats.apply("drno").value(), CheatEffect::ActorUpdateSkip);
    EXPECT_EQ(cheats.storage().value().get("drno"), 0u);
    EXPECT_FALSE(cheats.drno_active().value());

    EXPECT_EQ(cheats.apply("oracle").value(), CheatEffect::List);
    EXPECT_EQ(cheats.storage().value(), empty_cheat_file().with_values(std::vector<std::uint32_t>(64, 0)).value());
    EXPECT_EQ(cheats.apply("oracle", 5).value(), CheatEffect::List);
    EXPECT_EQ(cheats.storage().value().get("oracle"), 5u);

    EXPECT_EQ(cheats.apply("xyzzy").error().message(), "unknown cheat xyzzy");
    EXPECT_EQ(cheats.toggle_or_set("xyzzy").error().message(), "unknown cheat xyzzy");
}

TEST(Cheats, ConsoleToggleFlipsTheLowBitWhileApplyClears) {
    auto console = loaded(nullptr, {{8, 2}});
    EXPECT_EQ(console.toggle_or_set("drno").value(), CheatEffect::ActorUpdateSkip);
    EXPECT_EQ(console.storage().value().get("drno"), 1u);
    auto direct = loaded(nullptr, {{8, 2}});
    (void)direct.apply("drno");
    EXPECT_EQ(direct.storage().value().get("drno"), 0u);
    auto odd = loaded(nullptr, {{8, 3}});
    (void)odd.toggle_or_set("drno");
    EXPECT_EQ(odd.storage().value().get("drno"), 0u);
    auto given = loaded();
    (void)given.toggle_or_set("drno", 42);
    EXPECT_EQ(given.storage().value().get("drno"), 42u);
}

TEST(Cheats, AnimationSlotWithTwo) {
    auto cheats = loaded(nullptr, {{4, 2}});
    EXPECT_FALSE(cheats.animation_on().value());
    EXPECT_TRUE(cheats.animation_set().value());
    EXPECT_FALSE(cheats.animation_clear().value());
}

TEST(Cheats, SaveWritesACopyWithSavecheatsCleared) {
    auto saver = std::make_shared<RecordingSaver>();
    auto cheats = loaded(saver, {{6, 1}, {8, 1}});
    EXPECT_EQ(cheats.apply("savecheats").value(), CheatEffect::Save);
    ASSERT_EQ(saver->saved.size(), 1u);
    EXPECT_EQ(saver->saved[0].slots().size(), 64u);
    EXPECT_EQ(saver->saved[0].get("savecheats"), 0u);
    EXPECT_EQ(saver->saved[0].get("drno"), 1u);
    EXPECT_EQ(cheats.storage().value().get("savecheats"), 1u);

    // The console path goes through the same save and ignores a value.
    EXPECT_EQ(cheats.toggle_or_set("savecheats", 9).value(), CheatEffect::Save);
    EXPECT_EQ(saver->saved.size(), 2u);
    EXPECT_EQ(cheats.storage().value().get("savecheats"), 1u);

    // With a value, apply just stores it.
    EXPECT_EQ(cheats.apply("savecheats", 7).value(), CheatEffect::Save);
    EXPECT_EQ(saver->saved.size(), 2u);
    EXPECT_EQ(cheats.storage().value().get("savecheats"), 7u);
}

TEST(Cheats, FailedSaveChangesNothing) {
    auto no_saver = loaded();
    EXPECT_EQ(no_saver.apply("savecheats").error().message(), "cheat storage is not initialized");
    EXPECT_EQ(no_saver.storage().value().get("savecheats"), 0u);

    auto saver = std::make_shared<RecordingSaver>();
    saver->fail = "writing SALTMERE.CHT: disk full";
    auto cheats = loaded(saver, {{6, 5}});
    EXPECT_EQ(cheats.apply("savecheats").error().message(), "writing SALTMERE.CHT: disk full");
    EXPECT_EQ(cheats.storage().value().get("savecheats"), 5u);
}

TEST(Cheats, SnapshotRoundTrip) {
    auto cheats = loaded(nullptr, {{0, 3}, {8, 1}, {40, 0xabcdef}});
    const auto snap = cheats.snapshot().value();
    EXPECT_EQ(snap.version, 1u);
    ASSERT_EQ(snap.names.size(), 64u);
    EXPECT_EQ(std::count(snap.names.begin(), snap.names.end(), std::nullopt), 51);
    EXPECT_EQ(snap.names[0], "oracle");
    EXPECT_EQ(snap.values[40], 0xabcdefu);

    auto other = loaded();
    auto restored = other.restored_slots(snap).value();
    EXPECT_EQ(restored, cheats.storage().value());
    EXPECT_EQ(other.storage().value(), empty_cheat_file());  // not changed by restoring
    EXPECT_TRUE(other.check_replacement(restored).ok());
    other.install(restored);
    EXPECT_EQ(other.snapshot().value(), snap);
}

TEST(Cheats, SnapshotRefusals) {
    auto cheats = loaded();
    const auto good = cheats.snapshot().value();
    struct Case {
        const char* what;
        CheatSnapshot snapshot;
        const char* message;
    };
    std::vector<Case> cases;
    {
        auto s = good;
        s.version = 2;
        cases.push_back({"version 2", s, "cheat snapshot version unsupported"});
    }
    {
        auto s = good;
        s.names.pop_back();
        cases.push_back({"63 names", s, "cheat snapshot slot layout differs"});
    }
    {
        auto s = good;
        s.names[3] = "tusk";
        cases.push_back({"renamed slot", s, "cheat snapshot slot layout differs"});
    }
    {
        auto s = good;
        s.names[20] = "extra";
        cases.push_back({"name on an unnamed slot", s, "cheat snapshot slot layout differs"});
    }
    {
        auto s = good;
        s.names[2] = std::nullopt;
        cases.push_back({"name removed", s, "cheat snapshot slot layout differs"});
    }
    {
        auto s = good;
        s.values.pop_back();
        cases.push_back({"63 values", s, "cheat replacement slot count differs"});
    }
    for (const auto& c : cases) {
        auto result = cheats.restored_slots(c.snapshot);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().message(), c.message) << c.what;
    }
    EXPECT_EQ(Cheats().restored_slots(good).error().message(), "cheat storage is not initialized");
}

TEST(Cheats, ReplacementMustKeepTheLayout) {
    auto cheats = loaded();
    auto slots = empty_cheat_file().slots();
    slots[1].name = "other";
    EXPECT_EQ(cheats.check_replacement(CheatFile(slots)).error().message(), "cheat replacement slot layout differs");
    slots.pop_back();
    EXPECT_EQ(cheats.check_replacement(CheatFile(slots)).error().message(), "cheat replacement slot layout differs");
    EXPECT_TRUE(cheats.check_replacement(loaded(nullptr, {{9, 9}}).storage().value()).ok());
    EXPECT_EQ(Cheats().check_replacement(empty_cheat_file()).error().message(), "cheat storage is not initialized");
}

TEST(Cheats, InspectListsNamedSlots) {
    auto cheats = loaded(nullptr, {{8, 1}, {30, 5}});
    const auto inspection = cheats.inspect();
    ASSERT_TRUE(inspection.ready);
    ASSERT_EQ(inspection.entries.size(), 13u);
    EXPECT_EQ(inspection.entries[0].name, "oracle");
    EXPECT_EQ(inspection.entries[0].effect, CheatEffect::List);
    EXPECT_EQ(inspection.entries[1].name, "nodemarker");
    EXPECT_EQ(inspection.entries[1].effect, CheatEffect::RecognizedOnly);
    EXPECT_EQ(inspection.entries[8].name, "drno");
    EXPECT_EQ(inspection.entries[8].value, 1u);
}

TEST(CheatFile, CodecAndEditing) {
    EXPECT_EQ(decode_cheat_file(std::vector<std::uint8_t>(255)).error().message(),
              "Parse error: CHT file must be exactly 256 bytes, got 255");
    const auto bytes = kelva_fixtures::cht_file({{3, 1}, {63, 0xffffffff}});
    auto file = decode_cheat_file(bytes).value();
    EXPECT_EQ(encode_cheat_file(file).value(), bytes);
    EXPECT_EQ(file.get("task"), 1u);
    EXPECT_EQ(file.get(""), std::nullopt);  // unnamed slots never match
    EXPECT_EQ(file.set("nothing", 1).error().message(), "unknown cheat nothing");
    EXPECT_EQ(file.with_values(std::vector<std::uint32_t>(65, 0)).error().message(),
              "cheat replacement slot count differs");
    EXPECT_FALSE(encode_cheat_file(CheatFile({{std::nullopt, 1}})).ok());
}

TEST(CheatJson, InspectionAndSnapshotForms) {
    EXPECT_EQ(kelva_base::json::to_compact(inspection_json(Cheats().inspect())),
              R"({"ready":false,"error":"cheat storage is not initialized"})");
    auto cheats = loaded(nullptr, {{8, 1}});
    const auto text = kelva_base::json::to_compact(inspection_json(cheats.inspect()));
    EXPECT_EQ(text.rfind(R"({"ready":true,"entries":[{"name":"oracle","value":0,"effect":"list"},)", 0), 0u);
    EXPECT_NE(text.find(R"({"name":"drno","value":1,"effect":"actor_update_skip"})"), std::string::npos);

    const auto snap = cheats.snapshot().value();
    const auto snap_text = kelva_base::json::to_compact(snapshot_json(snap));
    EXPECT_EQ(snap_text.rfind(R"({"version":1,"names":["oracle","nodemarker",)", 0), 0u);
    EXPECT_NE(snap_text.find(R"("yeahbaby",null,null,)"), std::string::npos);
    auto back = parse_snapshot_json(kelva_base::json::parse(snap_text).value());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), snap);

    const std::pair<const char*, const char*> bad[] = {
        {R"({"version":-1,"names":[],"values":[]})", "cheat snapshot: version must be an unsigned 32-bit number"},
        {R"({"version":1,"names":[1],"values":[]})", "cheat snapshot: a name must be a string or null"},
        {R"({"version":1,"names":[],"values":[4294967296]})",
         "cheat snapshot: a value must be an unsigned 32-bit number"},
        {R"({"version":1,"values":[]})", "cheat snapshot: names must be an array"},
    };
    for (const auto& [doc, message] : bad)
        EXPECT_EQ(parse_snapshot_json(kelva_base::json::parse(doc).value()).error().message(), message) << doc;
}
