// labels: ini
#include "formats/import/menu_ini/combat_ini.hpp"

#include <gtest/gtest.h>

#include "fixtures/item_ini_writer.hpp"

using namespace olvex::import::menu_ini;

namespace {

std::string error_of(const std::string& text) {
    const auto r = parse_combat_ini(text);
    return r.ok() ? "<ok>" : r.error().message();
}

CombatIni parse_ok(const std::string& text) {
    auto r = parse_combat_ini(text);
    EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message());
    return r.ok() ? std::move(r).value() : CombatIni{};
}

}  // namespace

TEST(CombatIni, SampleFile) {
    const CombatIni ini = parse_ok(kelva_fixtures::combat_ini_sample().text());
    EXPECT_EQ(ini.sword_clank_1, 12);
    EXPECT_EQ(ini.player_can_die, true);
    EXPECT_EQ(ini.max_taunts, 3u);
    ASSERT_EQ(ini.attacks.size(), 2u);
    EXPECT_EQ(ini.attacks.at(0).damage, 10);
    EXPECT_EQ(ini.attacks.at(0).elevation, ElevationCode{2});
    EXPECT_EQ(ini.attacks.at(1).num_attacks, 2u);
    EXPECT_EQ(ini.defends.at(0).first_collide_frame, 3);
    EXPECT_EQ(ini.taunts.at(0).ykd_label, "TNT1");
}

TEST(CombatIni, SectionsAndCodes) {
    const CombatIni empty = parse_ok("[misc]\n");
    EXPECT_EQ(empty, CombatIni{});
    const CombatIni both = parse_ok("[misc]\n[attack3]\narc=1\n[defend3]\narc=2\n");
    EXPECT_EQ(both.attacks.at(3).arc, 1);
    EXPECT_EQ(both.defends.at(3).arc, 2);
    EXPECT_EQ(parse_ok("[misc]\n[attack+2]\n").attacks.count(2), 1u);
    const CombatIni ignored = parse_ok("[misc]\n[atta]\ntype=x\n[combat]\ntype=x\n");
    EXPECT_TRUE(ignored.attacks.empty());
    EXPECT_EQ(parse_ok("[misc]\n[attack0]\ntype=9\n").attacks.at(0).type->other(), 9);
    EXPECT_TRUE(parse_ok("[misc]\n[taunt0]\ntype=9\n").taunts.at(0).type->recognised());
    EXPECT_FALSE(parse_ok("[misc]\n[taunt0]\ntype=12\n").taunts.at(0).type->recognised());
    EXPECT_EQ(parse_ok("[misc]\n[attack0]\nelevation=3\n").attacks.at(0).elevation->other(), 3);
    EXPECT_EQ(parse_ok("[misc]\nplayer_can_die=off\n").player_can_die, false);
    // A defence move has no first_defend_frame.
    EXPECT_EQ(parse_ok("[misc]\n[defend1]\nfirst_defend_frame=4\n").defends.at(1), CombatDefend{});
    EXPECT_EQ(parse_ok("[misc]\n[taunt1]\nykd_label = Ab Cd\n").taunts.at(1).ykd_label, "Ab Cd");
}

TEST(CombatIni, Failures) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"[attack0]\n", "COMBAT.INI: missing [misc]"},
        {"[misc]\n[attack03]\n[attack3]\n", "COMBAT.INI [attack3]: duplicate numeric section index 3"},
        {"[misc]\n[attack]\n", "COMBAT.INI [attack]: invalid section index"},
        {"[misc]\n[attack-1]\n", "COMBAT.INI [attack-1]: invalid section index"},
        {"[misc]\n[attack 1]\n", "COMBAT.INI [attack 1]: invalid section index"},
        {"[misc]\n[attacks]\n", "COMBAT.INI [attacks]: invalid section index"},
        {"[misc]\n[taunt4294967296]\n", "COMBAT.INI [taunt4294967296]: invalid section index"},
        {"[misc]\n[attack0]\ntype=x\n",
         "COMBAT.INI [attack0] type, line 3: expected a signed 32-bit type code, got \"x\""},
        {"[misc]\n[attack0]\nelevation=1.5\n",
         "COMBAT.INI [attack0] elevation, line 3: expected a signed 32-bit type code, got \"1.5\""},
        {"[misc]\n[attack0]\nnum_attacks=-1\n",
         "COMBAT.INI [attack0] num_attacks, line 3: expected an unsigned 32-bit integer, got \"-1\""},
        {"[misc]\nplayer_can_die=maybe\n",
         "COMBAT.INI [misc] player_can_die, line 2: expected 0/1, no/yes, off/on, or false/true, got \"maybe\""},
        // Sections are checked in byte order of their names: attack10 before
        // attack2, attacks before defence moves; [misc] before everything.
        {"[misc]\n[attack2]\narc=a\n[attack10]\narc=b\n",
         "COMBAT.INI [attack10] arc, line 5: expected a signed 32-bit integer, got \"b\""},
        {"[misc]\n[defend0]\narc=a\n[attack5]\narc=b\n",
         "COMBAT.INI [attack5] arc, line 5: expected a signed 32-bit integer, got \"b\""},
        {"[attack0]\narc=a\n[misc]\nnode_timer=b\n",
         "COMBAT.INI [misc] node_timer, line 4: expected a signed 32-bit integer, got \"b\""},
        {"[misc]\n[attack0]\ndamage=a\narc=b\n",
         "COMBAT.INI [attack0] arc, line 4: expected a signed 32-bit integer, got \"b\""},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}
