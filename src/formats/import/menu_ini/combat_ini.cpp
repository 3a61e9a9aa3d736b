#include "formats/import/menu_ini/combat_ini.hpp"

#include "formats/import/menu_ini/ini_document.hpp"
#include "formats/import/ini_text.hpp"

namespace olvex::import::menu_ini {

namespace t = olvex::import::ini_text;

namespace {

OlvexResult<CombatIni> read_misc(const IniSection& section) {
    CombatIni record;
    KELVA_TRY_ASSIGN(record.sword_clank_1, section.get_i32("sword_clank_1"));
    KELVA_TRY_ASSIGN(record.sword_clank_2, section.get_i32("sword_clank_2"));
    KELVA_TRY_ASSIGN(record.non_engaged_dist, section.get_i32("non_engaged_dist"));
    KELVA_TRY_ASSIGN(record.in_face_dist, section.get_i32("in_face_dist"));
    KELVA_TRY_ASSIGN(record.non_engaged_spacing, section.get_i32("non_engaged_spacing"));
    KELVA_TRY_ASSIGN(record.in_combat_threshold, section.get_i32("in_combat_threshold"));
    KELVA_TRY_ASSIGN(record.player_can_die, section.get_bool("player_can_die"));
    KELVA_TRY_ASSIGN(record.kelva_defend_interval, section.get_i32("kelva_defend_interval"));
    KELVA_TRY_ASSIGN(record.node_timer, section.get_i32("node_timer"));
    KELVA_TRY_ASSIGN(record.max_taunts, section.get_u32("max_taunts"));
    return record;
}

OlvexResult<CombatAttack> read_attack(const IniSection& section) {
    CombatAttack record;
    KELVA_TRY_ASSIGN(record.type, lookup<AttackTypeCode>(section, "type", kExpectTypeCode, parse_attack_type_code));
    KELVA_TRY_ASSIGN(record.arc, section.get_i32("arc"));
    KELVA_TRY_ASSIGN(record.arc_center, section.get_i32("arc_center"));
    KELVA_TRY_ASSIGN(record.elevation, lookup<ElevationCode>(section, "elevation", kExpectTypeCode, parse_elevation_code));
    KELVA_TRY_ASSIGN(record.min_range, section.get_i32("min_range"));
    KELVA_TRY_ASSIGN(record.max_range, section.get_i32("max_range"));
    KELVA_TRY_ASSIGN(record.first_collide_frame, section.get_i32("first_collide_frame"));
    KELVA_TRY_ASSIGN(record.collide_duration, section.get_i32("collide_duration"));
    KELVA_TRY_ASSIGN(record.damage, section.get_i32("damage"));
    KELVA_TRY_ASSIGN(record.force, section.get_i32("force"));
    KELVA_TRY_ASSIGN(record.defense, section.get_i32("defense"));
    KELVA_TRY_ASSIGN(record.first_defend_frame, section.get_i32("first_defend_frame"));
    KELVA_TRY_ASSIGN(record.defend_duration, section.get_i32("defend_duration"));
    KELVA_TRY_ASSIGN(record.animation, section.get_i32("animation"));
    KELVA_TRY_ASSIGN(record.col_vertex, section.get_i32("col_vertex"));
    KELVA_TRY_ASSIGN(record.col_sphere_size, section.get_i32("col_sphere_size"));
    KELVA_TRY_ASSIGN(record.num_attacks, section.get_u32("num_attacks"));
    KELVA_TRY_ASSIGN(record.attack00, section.get_u32("attack00"));
    KELVA_TRY_ASSIGN(record.attack01, section.get_u32("attack01"));
    KELVA_TRY_ASSIGN(record.attack02, section.get_u32("attack02"));
    return record;
}

OlvexResult<CombatDefend> read_defend(const IniSection& section) {
    CombatDefend record;
    KELVA_TRY_ASSIGN(record.arc, section.get_i32("arc"));
    KELVA_TRY_ASSIGN(record.min_range, section.get_i32("min_range"));
    KELVA_TRY_ASSIGN(record.max_range, section.get_i32("max_range"));
    KELVA_TRY_ASSIGN(record.first_collide_frame, section.get_i32("first_collide_frame"));
    KELVA_TRY_ASSIGN(record.collide_duration, section.get_i32("collide_duration"));
    KELVA_TRY_ASSIGN(record.animation, section.get_i32("animation"));
    return record;
}

OlvexResult<CombatTaunt> read_taunt(const IniSection& section) {
    CombatTaunt record;
    KELVA_TRY_ASSIGN(record.type, lookup<TauntTypeCode>(section, "type", kExpectTypeCode, parse_taunt_type_code));
    KELVA_TRY_ASSIGN(record.ykd_label, section.get_string("ykd_label"));
    KELVA_TRY_ASSIGN(record.animation, section.get_i32("animation"));
    return record;
}


template <class Record, class Reader>
OlvexResult<bool> add_entry(std::map<std::uint32_t, Record>& table, const IniSection& section, std::uint32_t number,
                            Reader reader) {
    auto record = reader(section);
    if (!record.ok()) return std::move(record).error();
    if (!table.emplace(number, std::move(record).value()).second)
        return OlvexError::parse("COMBAT.INI [" + section.name + "]: duplicate numeric section index " +
                                 std::to_string(number));
    return true;
}

}  // namespace

std::optional<AttackTypeCode> parse_attack_type_code(std::string_view text) {
    const auto n = t::parse_i32(text);
    return n ? std::optional(AttackTypeCode{*n}) : std::nullopt;
}

std::optional<ElevationCode> parse_elevation_code(std::string_view text) {
    const auto n = t::parse_i32(text);
    return n ? std::optional(ElevationCode{*n}) : std::nullopt;
}

std::optional<TauntTypeCode> parse_taunt_type_code(std::string_view text) {
    const auto n = t::parse_i32(text);
    return n ? std::optional(TauntTypeCode{*n}) : std::nullopt;
}

OlvexResult<CombatIni> parse_combat_ini(std::string_view text) {
    auto parsed = parse_ini_document(text, "COMBAT.INI");
    if (!parsed.ok()) return std::move(parsed).error();
    const IniSection* misc = parsed->section("misc");
    if (misc == nullptr) return missing_section("COMBAT.INI", "misc");
    auto read = read_misc(*misc);
    if (!read.ok()) return std::move(read).error();
    CombatIni ini = std::move(read).value();

    for (const auto& [name, section] : parsed->sections) {
        std::string_view prefix;
        for (std::string_view p : {"attack", "defend", "taunt"}) {
            if (name.compare(0, p.size(), p) == 0) {
                prefix = p;
                break;
            }
        }
        if (prefix.empty()) continue;
        const auto number = t::parse_u32(std::string_view(name).substr(prefix.size()));
        if (!number) return OlvexError::parse("COMBAT.INI [" + name + "]: invalid section index");
        OlvexResult<bool> added = prefix == "attack"   ? add_entry(ini.attacks, section, *number, read_attack)
                                  : prefix == "defend" ? add_entry(ini.defends, section, *number, read_defend)
                                                       : add_entry(ini.taunts, section, *number, read_taunt);
        if (!added.ok()) return std::move(added).error();
    }
    return ini;
}

}  // namespace olvex::import::menu_ini
