// labels: scriptdoc
#include "assets/script/scripts_builder.hpp"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "assets/script/combat_export.hpp"
#include "fixtures/cht_writer.hpp"
#include "fixtures/item_ini_writer.hpp"
#include "fixtures/kvx_sample.hpp"
#include "base/digest.hpp"
#include "base/bytes.hpp"
#include "fixtures/scripts_world.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/qvb_writer.hpp"
#include "fixtures/rob_writer.hpp"
#include "fixtures/system_ini_writer.hpp"
#include "fixtures/tools.hpp"
#include "formats/import/cht.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/kvx/kvx_metadata.hpp"
#include "formats/import/vrel_def.hpp"

namespace script = kelva_assets::script;
namespace fx = kelva_fixtures;
namespace ini = olvex::import::menu_ini;

namespace {

std::string str(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

template <class R>
std::string chain(const R& r) {
    return r.ok() ? "<ok>" : r.error().chained();
}

fx::ByteVec bank(const std::vector<std::pair<std::uint16_t, std::int16_t>>& images) {
    fx::ByteVec out;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto [number, frames] = images[i];
        std::vector<fx::ByteVec> pixels(static_cast<std::size_t>(frames), fx::ByteVec(4, 1));
        const auto chunks = fx::qvb_chunks({{"BHDR", fx::qvb_bhdr({.word0 = number, .width = 2, .height = 2, .frames = frames})},
                                            {"DATA", frames > 1 ? fx::qvb_animated_data(2, 2, pixels) : fx::ByteVec(4, 1)}});
        const auto rec = fx::qvb_record(fmt::format("IMG{:03}", number), chunks, i + 1 == images.size());
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}

std::size_t neversaydie_slot() {
    const auto& names = olvex::import::cht::kSlotNames;
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), "neversaydie") - names.begin());
}

fx::SectionedIni full_system_ini() { return fx::scripts_system_ini(); }

// The sample definitions with reference names the actor-property table knows.
std::string definitions() { return fx::scripts_definitions_text(); }

// SWORD's segment header carries the weapon length 1234 at bytes 32..35.
fx::ByteVec archive() {
    auto rob = fx::write_rob({.segments = {{.name = "SWORD", .data = fx::ByteVec(8)}, {.name = "HILT", .data = fx::ByteVec(8)}}});
    const std::string text(rob.begin(), rob.end());
    const std::size_t header = text.find("SWORD") - 4;
    const std::uint32_t length = 1234;
    for (int i = 0; i < 4; ++i) rob[header + 32 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    return rob;
}

struct World {
    fx::SectionedIni system = full_system_ini();
    fx::SectionedIni combat = [] {
        auto ini = fx::combat_ini_sample();
        ini.set("misc", "max_taunts", "8").set("misc", "in_combat_threshold", "3").set("misc", "node_timer", "6");
        ini.set("attack1", "type", "2").set("attack1", "attack00", "0").set("attack1", "attack01", "2");
        ini.set("attack2", "damage", "4").set("attack2", "min_range", "5").set("attack2", "max_range", "60");
        ini.set("defend0", "max_range", "50").set("defend0", "animation", "1");
        ini.set("taunt5", "type", "2").set("taunt5", "ykd_label", "GRRRR").set("taunt5", "animation", "3");
        ini.set("taunt6", "type", "1").set("taunt6", "ykd_label", "HAHA").set("taunt6", "animation", "0");
        return ini;
    }();
    fx::SectionedIni items = fx::item_ini_sample();
    std::string world_ini = "[worlds]\nworld_map[1]=maps\\islandmap.kvx\nworld_palette[1]=ISLAND.COL\n";
    bool with_cheat = true;
    std::uint32_t neversaydie = 1;
    std::optional<std::string> cheat_bytes;  // replaces the written cheat file

    fx::MemorySource source() const {
        fx::MemorySource s;
        s.add("SYSTEM.INI", system.text());
        s.add("COMBAT.INI", combat.text());
        s.add("ITEM.INI", items.text());
        s.add("WORLD.INI", world_ini);
        s.add("vrel386/VREL386.DEF", definitions());
        if (with_cheat) s.add("saltmere.cht", cheat_bytes.value_or(str(fx::cht_file({{neversaydie_slot(), neversaydie}}))));
        s.add("fxart/texqvb.12", str(bank({{0, 1}, {1, 4}, {2, 1}, {1, 2}})));
        s.add("3dart/TEXQVB.70000", "not a bank");
        s.add("fxart/islandmap.ROB", str(archive()));
        return s;
    }
};

olvex::import::kvx::KvxMap sample_map() {
    return *olvex::import::kvx::load_kvx(fx::scripts_world_map());
}

std::string golden_path() { return std::string(KELVA_SOURCE_DIR) + "/tests/assets/script/golden/scripts_world.json"; }

}  // namespace

TEST(ScriptsBuilder, SyntheticWorldMatchesGoldenAndReadsBack) {
    World w;
    auto s = script::build_scripts(sample_map(), w.source(), 1);
    ASSERT_TRUE(s.ok()) << s.error().chained();
    const std::string text = script::scripts_text(*s);
    const std::string golden = fx::read_file(golden_path());
    EXPECT_EQ(text + "\n", golden);
    auto back = script::scripts_from_bytes(text);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, *s);
    EXPECT_TRUE(script::validate_system_settings(*back).ok());

    // What the golden text holds, spelled out.
    EXPECT_EQ(s->actor_pool_capacity, 10u);                // max_active_objects 4
    EXPECT_EQ(s->view_distance, 60);                       // planes 100 and 40
    EXPECT_EQ(s->lineup_distance, 40 * 256);
    EXPECT_EQ(s->in_combat_threshold, 3 * 256);
    EXPECT_EQ(s->shells, (std::vector<std::string>{"DEBUG", "COMMON"}));
    EXPECT_EQ(s->texture_frames, (script::TextureFrames{{12, {{0, 1}, {1, 2}, {2, 1}}}}));
    EXPECT_EQ(s->weapons.at(2), (script::combat::Weapon{"SWORD", "HILT", 1234}));
    EXPECT_TRUE(s->player_distance_override);
    const auto& guard = s->actors.at("GUARD");
    EXPECT_EQ(guard.attributes.bytes[31], 6);  // 200 replaced by the jump time
    EXPECT_EQ(s->actors.at("COMMON").attributes.bytes[31], 100);
    ASSERT_EQ(guard.combat_taunts.size(), 3u);  // [taunt5], [taunt6], [taunt7] (absent: zeros)
    EXPECT_EQ(guard.combat_taunts[0], (script::CombatTaunt{2, {'G', 'R', 'R', 'R'}, 155}));
    EXPECT_EQ(guard.combat_taunts[1].animation, 0);
    EXPECT_EQ(guard.combat_taunts[2], script::CombatTaunt{});
    EXPECT_TRUE(s->combat_attacks[1].is_combo);
    EXPECT_EQ(s->combat_attacks[1].max_range, 60);
    const auto& debug = s->actors.at("DEBUG");
    EXPECT_EQ(s->unsupported.at("DEBUG"), "script instruction 0: unsupported opcode 255");
    ASSERT_EQ(debug.program.steps.size(), 1u);  // entry 0: one placeholder step
    EXPECT_TRUE(s->actors.at("COMMON").native_hook.has_value());
    ASSERT_EQ(s->instances.size(), 1u);
    EXPECT_EQ(s->instances[0].map_position[0], -100);
}

TEST(ScriptsBuilder, InstallVariations) {
    struct Case {
        const char* name;
        void (*change)(World&);
        const char* error;  // empty: builds
        bool (*check)(const script::Scripts&);
    };
    const Case cases[] = {
        {"no cheat file", [](World& w) { w.with_cheat = false; }, "",
         [](const script::Scripts& s) { return !s.player_distance_override; }},
        {"cheat off", [](World& w) { w.neversaydie = 0; }, "",
         [](const script::Scripts& s) { return !s.player_distance_override; }},
        {"final version", [](World& w) { w.system.set("debug", "final_version", "yes"); }, "",
         [](const script::Scripts& s) { return s.shells == std::vector<std::string>{"COMMON"}; }},
        {"one plane", [](World& w) { w.system.remove("vantle", "back_plane"); }, "",
         [](const script::Scripts& s) { return !s.view_distance; }},
        {"cheat file cut short", [](World& w) { w.cheat_bytes = "short"; },
         "world 1 SALTMERE.CHT script query settings: ", nullptr},
        {"world not listed", [](World& w) { w.world_ini = "[worlds]\nworld_map[2]=maps\\x.kvx\n"; },
         "world 1: not listed in WORLD.INI", nullptr},
        {"clock", [](World& w) { w.system.remove("system", "min_frame_rate"); },
         "world 1 script clock: SYSTEM.INI [system] min_frame_rate missing", nullptr},
        {"camera", [](World& w) { w.system.remove("camera", "glide_z"); },
         "world 1 script camera settings: SYSTEM.INI [camera] glide_z missing", nullptr},
        {"dialogue", [](World& w) { w.system.set("dialog", "dialog_max_menu_items", "71582789"); },
         "world 1 script dialogue settings: SYSTEM.INI [dialog] invalid menu capacity 71582789", nullptr},
        {"taunt beyond max", [](World& w) { w.combat.set("misc", "max_taunts", "6"); },
         "world 1 actor GUARD script: combat taunt index 7 exceeds max_taunts 6", nullptr},
        {"no max_taunts", [](World& w) { w.combat.remove("misc", "max_taunts"); },
         "world 1 actor GUARD script: COMBAT.INI max_taunts absent", nullptr},
        {"combo reference absent", [](World& w) { w.combat.set("attack1", "attack01", "9"); },
         "world 1 combat attacks: COMBAT.INI attack01: referenced attack09 absent", nullptr},
        {"defence without animation", [](World& w) { w.combat.remove("defend0", "animation"); },
         "world 1 combat defenses: COMBAT.INI defend00: animation absent", nullptr},
        {"hilt not in archive", [](World& w) { set_item(w.items, 2, "hilt_object_file", "3dart\\POMMEL.3D"); },
         "world 1 weapon geometry: fxart/islandmap.ROB: item 2: hilt_object_file 3dart\\POMMEL.3D: ROB model POMMEL absent",
         nullptr},
    };
    for (const auto& c : cases) {
        World w;
        c.change(w);
        auto s = script::build_scripts(sample_map(), w.source(), 1);
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(s.ok()) << c.name << ": " << s.error().chained();
            EXPECT_TRUE(c.check(*s)) << c.name;
        } else {
            const std::string got = chain(s);
            // A reader's own message follows a context that ends in ": ".
            if (std::string(c.error).ends_with(": ")) EXPECT_EQ(got.rfind(c.error, 0), 0u) << c.name << ": " << got;
            else EXPECT_EQ(got, c.error) << c.name;
        }
    }
}

TEST(ScriptsBuilder, CombatIniOnlyWhenAScriptNeedsIt) {
    // Without GUARD's fighting bytes no script needs COMBAT.INI.
    World w;
    fx::MemorySource source = w.source();
    fx::MemorySource without;
    for (const auto& e : source.index())
        if (e.name != "COMBAT.INI") without.add(e.name, str(*source.read(e.name)));
    auto missing = script::build_scripts(sample_map(), without, 1);
    EXPECT_EQ(chain(missing), "missing original file COMBAT.INI");

    auto map = sample_map();
    for (auto& section : map.sections)
        if (section.tag_text() == "RAAT") section.payload.assign(section.payload.size(), 0);
    auto built = script::build_scripts(map, without, 1);
    ASSERT_TRUE(built.ok()) << built.error().chained();
    EXPECT_TRUE(built->combat_attacks.empty());
    EXPECT_TRUE(built->combat_defenses.empty());
    EXPECT_FALSE(built->in_combat_threshold || built->non_engaged_spacing || built->node_timer ||
                 built->combat_clank_effects[0] || built->combat_clank_effects[1]);
}

TEST(ScriptsExport, DefinitionNamesStopAtTheFirstUnknown) {
    auto functions = script::resolve_function_entries(
        4, {{"NullFunction", 0}, {"SMOVE", 0x0103}, {"NoSuchThing", 1}, {"AlsoUnknown", 1}});
    EXPECT_EQ(chain(functions), "world 4 VREL386.DEF: function NoSuchThing unknown");
    auto known = script::resolve_function_entries(4, {{"NullFunction", 0}, {"sMove", 0x0103}});
    ASSERT_TRUE(known.ok());
    EXPECT_EQ(kelva_vrel::raw(known->at(1).first), 4);
    EXPECT_EQ(known->at(1).second, 0x0103);
    EXPECT_TRUE(script::resolve_function_entries(4, {})->empty());
    EXPECT_EQ(chain(script::resolve_reference_names(4, {"parent", "Nope", "grid"})),
              "world 4 VREL386.DEF: reference Nope unknown");
    EXPECT_EQ(*script::resolve_reference_names(4, {"PARENT"}), *script::resolve_reference_names(4, {"parent"}));

    const std::map<std::string, std::uint8_t> values{{"Speed", 3}, {"attr_2", 7}, {"speed", 9}, {"attr_255", 1}};
    const auto attrs = script::actor_attributes_from_names({"", "Speed", "", "Speed"}, &values);
    EXPECT_EQ(attrs.bytes[0], 0);
    EXPECT_EQ(attrs.bytes[1], 3);
    EXPECT_EQ(attrs.bytes[2], 7);  // an empty name falls back to attr_2
    EXPECT_EQ(attrs.bytes[3], 3);  // a repeated name takes the same value
    EXPECT_EQ(attrs.bytes[255], 1);
    EXPECT_EQ(script::actor_attributes_from_names({"Speed"}, nullptr), kelva_vrel::ActorAttributes{});
}

TEST(ScriptsExport, WrappingDistances) {
    struct Case {
        std::int32_t front, back, expected;
    };
    const Case cases[] = {{100, 40, 60}, {40, 100, 60}, {0, 0x7FFFFF, 0x7FFFFF},
                          {0, 0x800000, -8388608}, {0, -0x800000, -8388608}};
    for (const auto& c : cases) EXPECT_EQ(script::view_distance(c.front, c.back), c.expected) << c.front << " " << c.back;
    EXPECT_EQ(script::times_256(40), 10240);
    EXPECT_EQ(script::times_256(0x01000000), 0);
    EXPECT_EQ(script::times_256(-1), -256);
}

TEST(ScriptsExport, TextureBankNames) {
    fx::MemorySource s;
    const std::string one = str(bank({{3, 1}}));
    for (const char* name : {"fxart/texqvb.12", "a/TEXQVB.+7", "TEXQVB.70000", "TEXQVB.", "TEXQVB.1a", "TEXQVBX.3",
                             "x/texqvb.012"})
        s.add(name, one);
    auto frames = script::texture_frame_counts(s);
    ASSERT_TRUE(frames.ok()) << frames.error().chained();
    std::vector<std::uint16_t> banks;
    for (const auto& [n, m] : *frames) banks.push_back(n);
    EXPECT_EQ(banks, (std::vector<std::uint16_t>{7, 12}));
    fx::MemorySource bad;
    bad.add("TEXQVB.5", one.substr(0, 20));
    EXPECT_EQ(chain(script::texture_frame_counts(bad)).rfind("TEXQVB.5: texture frame counts: ", 0), 0u)
        << chain(script::texture_frame_counts(bad));
}

TEST(ScriptsExport, CombatTables) {
    namespace combat = script::combat;
    using Sections = std::map<std::uint32_t, ini::CombatAttack>;
    ini::CombatAttack single;
    single.damage = 5;
    single.min_range = 10;
    single.max_range = 70;
    ini::CombatAttack combo;
    combo.type = ini::AttackTypeCode{2};
    combo.num_attacks = 2;
    combo.attack00 = 0;
    combo.attack01 = 1;  // itself
    // The list stops at the first gap and at a section with neither type nor damage.
    EXPECT_TRUE(combat::export_attacks(Sections{{1, single}})->empty());
    EXPECT_EQ(combat::export_attacks(Sections{{0, single}, {1, ini::CombatAttack{}}, {2, single}})->size(), 1u);
    auto pair = combat::export_attacks(Sections{{0, single}, {1, combo}});
    ASSERT_TRUE(pair.ok()) << pair.error().message();
    EXPECT_EQ((*pair)[1].motions.size(), 2u);
    EXPECT_EQ((*pair)[1].motions[1].section, 1u);
    EXPECT_EQ((*pair)[1].min_range, 0);
    EXPECT_EQ((*pair)[1].motions[0].animation_group, 97);
    auto four = combo;
    four.num_attacks = 4;
    four.attack02 = 0;
    EXPECT_EQ(chain(combat::export_attacks(Sections{{0, four}})),
              "COMBAT.INI attack00: num_attacks 4 exceeds supported reference fields");
    auto none = combo;
    none.num_attacks = 0;
    auto empty_combo = combat::export_attacks(Sections{{0, none}});
    EXPECT_EQ((*empty_combo)[0].min_range, 65535);
    EXPECT_EQ((*empty_combo)[0].max_range, -1);
    auto gap = combo;
    gap.attack01.reset();
    EXPECT_EQ(chain(combat::export_attacks(Sections{{0, gap}})), "COMBAT.INI attack00: attack01 absent");
    gap.num_attacks.reset();
    EXPECT_EQ(chain(combat::export_attacks(Sections{{0, gap}})), "COMBAT.INI attack00: num_attacks absent");

    ini::CombatDefend d;
    d.max_range = 9;
    d.animation = 2;
    auto stopped = d;
    stopped.max_range = 0;
    EXPECT_EQ(combat::export_defenses({{0, d}, {1, stopped}, {2, d}})->size(), 1u);
    EXPECT_EQ((*combat::export_defenses({{0, d}}))[0].animation_group, 99);
}

TEST(ScriptsExport, TauntLists) {
    std::map<std::uint32_t, ini::CombatTaunt> taunts;
    auto t = [](std::int32_t type, const char* label, std::int32_t anim) {
        return ini::CombatTaunt{ini::TauntTypeCode{type}, std::string(label), anim};
    };
    taunts[4] = t(1, "ABCDE", 3);
    taunts[5] = t(2, "WXYZ", -1);
    taunts[6] = t(3, "LAST", 9);
    auto list = script::combat::taunt_list("owner", 4, 3, 6, taunts);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ((*list)[0], (script::CombatTaunt{1, {'A', 'B', 'C', 'D'}, 155}));
    EXPECT_EQ((*list)[1].animation, 151);
    EXPECT_EQ((*list)[2], script::CombatTaunt{});  // index equal to max_taunts
    EXPECT_EQ(chain(script::combat::taunt_list("owner", 4, 3, 5, taunts)), "owner: combat taunt index 6 exceeds max_taunts 5");
    EXPECT_TRUE(script::combat::taunt_list("owner", 4, 0, 0, taunts)->empty());
    EXPECT_EQ(chain(script::combat::taunt_list("owner", 0xFFFFFFFFu, 2, 0xFFFFFFFFu, taunts)), "combat taunt range overflow");
    struct Bad {
        ini::CombatTaunt taunt;
        const char* message;
    };
    const Bad bad[] = {
        {t(256, "ABCD", 1), "owner: COMBAT.INI [taunt1] type 256 outside byte range"},
        {t(-1, "ABCD", 1), "owner: COMBAT.INI [taunt1] type -1 outside byte range"},
        {t(1, "ABC", 1), "owner: COMBAT.INI [taunt1] ykd_label shorter than four bytes"},
        {ini::CombatTaunt{ini::TauntTypeCode{1}, std::nullopt, 1}, "owner: COMBAT.INI [taunt1] ykd_label absent"},
        {ini::CombatTaunt{std::nullopt, std::string("ABCD"), 1}, "owner: COMBAT.INI [taunt1] type absent"},
        {ini::CombatTaunt{ini::TauntTypeCode{1}, std::string("ABCD"), std::nullopt}, "owner: COMBAT.INI [taunt1] animation absent"},
    };
    for (const auto& b : bad)
        EXPECT_EQ(chain(script::combat::taunt_list("owner", 1, 1, 9, {{1, b.taunt}})), b.message);
}

kelva_base::json::Value::Array& actors_of(kelva_base::json::Value& metadata) {
    for (auto& [key, value] : metadata.as_object())
        if (key == "actors") return value.as_array();
    throw std::runtime_error("metadata without actors");
}

TEST(ScriptsExport, ActorBuildOrderAndMessages) {
    World w;
    const auto source = w.source();
    const auto map = sample_map();
    auto defs = olvex::import::vrel_def::parse_vrel_def(definitions());
    ASSERT_TRUE(defs.ok());
    const auto metadata = olvex::import::kvx::kvx_metadata(map, &*defs);
    const auto entries = olvex::import::kvx::kvx_script_listing(map, &*defs);
    ASSERT_EQ(entries.size(), 3u);
    const auto& guard = entries[0];
    ASSERT_EQ(guard.name, "GUARD");
    auto build = [&](const olvex::import::kvx::script::MapScript& e, const kelva_base::json::Value& meta,
                     script::ActorBuildState& state) {
        return script::build_actor(1, map, e, meta, *defs, {}, source, state);
    };

    struct Case {
        const char* name;
        void (*change)(olvex::import::kvx::script::MapScript&, kelva_base::json::Value&);
        const char* error;
    };
    const Case cases[] = {
        // A negative entry fails before the metadata is looked at.
        {"negative entry",
         [](olvex::import::kvx::script::MapScript& e, kelva_base::json::Value& m) {
             e.script_pc = -1;
             m = kelva_base::json::Value::object();
         },
         "world 1 actor GUARD script: invalid entry"},
        {"no metadata", [](olvex::import::kvx::script::MapScript&, kelva_base::json::Value& m) { m = kelva_base::json::Value::object(); },
         "world 1 actor GUARD script: actor metadata absent"},
        {"renamed: metadata matches exactly",
         [](olvex::import::kvx::script::MapScript& e, kelva_base::json::Value&) { e.name = "guard"; },
         "world 1 actor guard script: actor metadata absent"},
        // A negative origin fails only after the program was decoded and checked.
        {"negative origin", [](olvex::import::kvx::script::MapScript& e, kelva_base::json::Value&) { e.code_offset = -4; },
         "world 1 actor GUARD script: invalid script origin"},
        {"raex taunt id not a number",
         [](olvex::import::kvx::script::MapScript&, kelva_base::json::Value& m) {
             for (auto& a : actors_of(m))
                 if (a.find("raex")) a.set("raex", *kelva_base::json::parse(R"({"taunt_id":"x"})"));
         },
         "world 1 actor GUARD script: RAEX taunt_id absent"},
    };
    for (const auto& c : cases) {
        auto e = guard;
        auto meta = metadata;
        c.change(e, meta);
        script::ActorBuildState state;
        EXPECT_EQ(chain(build(e, meta, state)), c.error) << c.name;
        EXPECT_TRUE(state.actors.empty()) << c.name;
    }

    // A null extra record counts as none: taunts from [taunt0] on (whose animation the sample leaves out).
    auto no_raex = metadata;
    for (auto& a : actors_of(no_raex))
        if (a.find("raex")) a.set("raex", kelva_base::json::Value());
    script::ActorBuildState from_zero;
    EXPECT_EQ(chain(build(guard, no_raex, from_zero)), "world 1 actor GUARD script: COMBAT.INI [taunt0] animation absent");

    script::ActorBuildState state;
    ASSERT_TRUE(build(guard, metadata, state).ok());
    EXPECT_EQ(chain(build(guard, metadata, state)), "world 1 actor GUARD script: duplicate script definition");
    EXPECT_EQ(state.actors.size(), 1u);

    // disable_family clears bytes 25 and 26 whatever the metadata gives.
    auto family = metadata;
    for (auto& a : actors_of(family))
        if (a.find("script_name")->as_string() == "GUARD") a.set("attributes", *kelva_base::json::parse(R"({"attr_25":4,"attr_26":5,"attr_33":6})"));
    script::ActorBuildState fresh;
    ASSERT_TRUE(script::build_actor(1, map, guard, family, *defs, {6, 80, true}, source, fresh).ok());
    EXPECT_EQ(fresh.actors.at("GUARD").attributes.bytes[25], 0);
    EXPECT_EQ(fresh.actors.at("GUARD").attributes.bytes[26], 0);
    EXPECT_EQ(fresh.actors.at("GUARD").attributes.bytes[33], 6);
}
