// labels: scriptrec
#include "assets/script/combat.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace json = kelva_base::json;
namespace combat = kelva_assets::script::combat;

namespace {

template <class T>
std::string read_error(std::string_view text) {
    auto r = json::read_document<T>(text);
    return r.ok() ? "<ok>" : r.error().message();
}

constexpr std::string_view kSevenKeys =
    R"("section":3,"kind":1,"animation_group":97,"min_range":0,"max_range":40,"first_collide_frame":2,"collide_duration":5)";

std::string motion(std::string_view extra = "") {
    return "{" + std::string(kSevenKeys) + std::string(extra) + "}";
}

}  // namespace

TEST(CombatRecords, MotionOptionalsReadAsNoneAndWriteAsNull) {
    auto m = json::read_document<combat::Motion>(motion());
    ASSERT_TRUE(m.ok());
    EXPECT_FALSE(m->arc || m->arc_center || m->elevation || m->damage || m->force || m->defense || m->first_defend_frame ||
                 m->defend_duration || m->col_vertex || m->col_sphere_size);
    EXPECT_EQ(json::to_compact(*m),
              "{" + std::string(kSevenKeys) +
                  R"(,"arc":null,"arc_center":null,"elevation":null,"damage":null,"force":null,"defense":null,)"
                  R"("first_defend_frame":null,"defend_duration":null,"col_vertex":null,"col_sphere_size":null})");
    EXPECT_EQ(*json::read_document<combat::Motion>(motion(R"(,"arc":null)")), *m);
    EXPECT_EQ(json::read_document<combat::Motion>(motion(R"(,"Arc":5)"))->arc, std::nullopt);  // case matters
    EXPECT_EQ(json::read_document<combat::Motion>(motion(R"(,"col_sphere_size":-7)"))->col_sphere_size, -7);

    // Array form: every position is required, the optional ones included.
    std::string array = "[3,1,97,0,40,2,5";
    for (int i = 0; i < 9; ++i) array += ",null";
    EXPECT_EQ(read_error<combat::Motion>(array + "]"), "invalid length 16, expected struct Motion with 17 elements");
    EXPECT_EQ(*json::read_document<combat::Motion>(array + ",null]"), *m);
}

TEST(CombatRecords, Refusals) {
    struct Case {
        std::string text;
        std::string error;
        int which;  // 0 Motion, 1 Attack, 2 Weapon, 3 Defense
    };
    const std::string motion_without_duration =
        R"({"section":3,"kind":1,"animation_group":97,"min_range":0,"max_range":40,"first_collide_frame":2})";
    const std::vector<Case> cases = {
        {motion_without_duration, "missing field `collide_duration`", 0},
        {R"({"section":-1,"kind":1,"animation_group":97,"min_range":0,"max_range":40,"first_collide_frame":2,"collide_duration":5})",
         "invalid value: integer `-1`, expected u32", 0},
        {R"({"is_combo":1,"motions":[],"min_range":0,"max_range":1})", "invalid type: integer `1`, expected a boolean", 1},
        {R"({"is_combo":null,"motions":[],"min_range":0,"max_range":1})", "invalid type: null, expected a boolean", 1},
        {R"({"is_combo":"true","motions":[],"min_range":0,"max_range":1})",
         "invalid type: string \"true\", expected a boolean", 1},
        {R"({"is_combo":true,"motions":[],"min_range":0})", "missing field `max_range`", 1},
        {R"({"motions":[],"min_range":0})", "missing field `is_combo`", 1},
        {R"({"is_combo":true,"motions":[],"min_range":2147483648,"max_range":1})",
         "invalid value: integer `2147483648`, expected i32", 1},
        {R"({"is_combo":true,"motions":[],"min_range":3.0,"max_range":1})", "invalid type: floating point `3.0`, expected i32", 1},
        {R"({"is_combo":true,"motions":[],"min_range":-0,"max_range":1})", "invalid type: floating point `-0.0`, expected i32", 1},
        {R"({"is_combo":true,"motions":{},"min_range":0,"max_range":1})", "invalid type: map, expected a sequence", 1},
        {R"([false,[],0])", "invalid length 3, expected struct Attack with 4 elements", 1},
        {R"("attack")", "invalid type: string \"attack\", expected struct Attack", 1},
        {R"({"hand_model":"a","hand_model":"a","hilt_model":"b","length":1})", "duplicate field `hand_model`", 2},
        {R"({"hand_model":"a","hilt_model":"b","length":-0})", "invalid type: floating point `-0.0`, expected i32", 2},
        {R"(["a","b"])", "invalid length 2, expected struct Weapon with 3 elements", 2},
        {R"({"animation_group":97,"min_range":1})", "missing field `max_range`", 3},
        {R"([97,null,5,null,null])", "invalid length 5, expected struct Defense with 6 elements", 3},
    };
    for (const auto& c : cases) {
        std::string e;
        switch (c.which) {
            case 0: e = read_error<combat::Motion>(c.text); break;
            case 1: e = read_error<combat::Attack>(c.text); break;
            case 2: e = read_error<combat::Weapon>(c.text); break;
            default: e = read_error<combat::Defense>(c.text); break;
        }
        EXPECT_EQ(e, c.error) << c.text;
    }
}

TEST(CombatRecords, AttacksDefensesAndWeapons) {
    auto attacks = combat::read_attacks(R"([{"max_range":9,"motions":[],"skip":{"a":[null,{"b":[]}]},"min_range":-1,"is_combo":false},)"
                                        R"([true,[)" + motion() + R"(],0,40]])");
    ASSERT_TRUE(attacks.ok()) << attacks.error().text();
    ASSERT_EQ(attacks->size(), 2u);
    EXPECT_TRUE(attacks->at(0).motions.empty());
    EXPECT_EQ(attacks->at(0).min_range, -1);
    EXPECT_EQ(attacks->at(1).motions.at(0).max_range, 40);

    auto defenses = combat::read_defenses(R"([{"animation_group":97,"max_range":12,"kind":3,"section":1}])");
    ASSERT_TRUE(defenses.ok());
    EXPECT_EQ(defenses->at(0).min_range, std::nullopt);
    EXPECT_EQ(json::to_compact(defenses->at(0)),
              R"({"animation_group":97,"min_range":null,"max_range":12,"first_collide_frame":null,"collide_duration":null,"arc":null})");

    auto weapons = combat::read_weapons(R"({"12":{"hand_model":"a","hilt_model":"b","length":-1},"3":["x","y",1],"3":["z","w",2],"0":["","",0]})");
    ASSERT_TRUE(weapons.ok()) << weapons.error().text();
    std::vector<std::uint16_t> keys;
    for (const auto& [k, w] : *weapons) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::uint16_t>{0, 3, 12}));
    EXPECT_EQ(weapons->at(3).hand_model, "z");  // the later duplicate wins
    EXPECT_EQ(weapons->at(12).length, -1);
    EXPECT_EQ(json::to_compact(*weapons),
              R"({"0":{"hand_model":"","hilt_model":"","length":0},"3":{"hand_model":"z","hilt_model":"w","length":2},)"
              R"("12":{"hand_model":"a","hilt_model":"b","length":-1}})");
    EXPECT_TRUE(combat::read_weapons(R"({"65535":["a","b",1]})").ok());

    struct Case {
        std::string key;
        std::string error;
    };
    const std::vector<Case> keys_refused = {
        {"65536", "invalid value: integer `65536`, expected u16"},
        {"-1", "invalid value: integer `-1`, expected u16"},
        {"1.5", "invalid type: floating point `1.5`, expected u16"},
        {"-0", "invalid type: floating point `-0.0`, expected u16"},
        {"01", "invalid number"},
        {" 3", "invalid value: expected key to be a number in quotes"},
        {"3 ", "expected `\"`"},
        {"a3", "invalid value: expected key to be a number in quotes"},
    };
    for (const auto& c : keys_refused) {
        auto r = combat::read_weapons("{\"" + c.key + R"(":["a","b",1]})");
        ASSERT_FALSE(r.ok()) << c.key;
        EXPECT_EQ(r.error().message(), c.error) << c.key;
    }
}

TEST(CombatRecords, RandomRecordsRoundTrip) {
    std::mt19937 rng(99);
    auto maybe = [&]() -> std::optional<std::int32_t> {
        if (rng() % 3 == 0) return std::nullopt;
        return static_cast<std::int32_t>(rng());
    };
    for (int round = 0; round < 50; ++round) {
        combat::Attacks attacks(rng() % 4);
        for (auto& a : attacks) {
            a.is_combo = rng() % 2;
            a.min_range = static_cast<std::int32_t>(rng());
            a.max_range = rng() % 2 ? INT32_MAX : INT32_MIN;
            a.motions.resize(rng() % 4);
            for (auto& m : a.motions) {
                m.section = rng() % 2 ? UINT32_MAX : static_cast<std::uint32_t>(rng());
                m.kind = static_cast<std::int32_t>(rng());
                m.collide_duration = -1;
                m.arc = maybe(), m.arc_center = maybe(), m.elevation = maybe(), m.damage = maybe(), m.force = maybe();
                m.defense = maybe(), m.first_defend_frame = maybe(), m.defend_duration = maybe(), m.col_vertex = maybe();
                m.col_sphere_size = maybe();
            }
        }
        combat::Defenses defenses(rng() % 3);
        for (auto& d : defenses) d = {static_cast<std::int32_t>(rng()), maybe(), INT32_MIN, maybe(), maybe(), maybe()};
        combat::Weapons weapons;
        for (std::uint32_t i = rng() % 4; i > 0; --i)
            weapons[static_cast<std::uint16_t>(rng())] = {"hand\"\\" + std::to_string(i), "hilt", static_cast<std::int32_t>(rng())};

        const std::string a = json::to_compact(attacks), d = json::to_compact(defenses), w = json::to_compact(weapons);
        EXPECT_EQ(*combat::read_attacks(a), attacks);
        EXPECT_EQ(*combat::read_defenses(d), defenses);
        EXPECT_EQ(*combat::read_weapons(w), weapons);
        EXPECT_EQ(json::to_compact(*combat::read_attacks(a)), a);
        EXPECT_EQ(json::to_value(attacks), *json::parse(a));
        EXPECT_EQ(json::to_value(weapons), *json::parse(w));
    }
}
