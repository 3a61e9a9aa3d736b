#pragma once
// COMBAT.INI: the general combat settings of [misc] and the numbered tables
// of attacks, defence moves and taunts ([attack3], [defend0], [taunt12]).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "formats/import/error.hpp"
#include "formats/import/menu_ini/item_ini.hpp"

namespace olvex::import::menu_ini {

using AttackTypeCode = SettingCode<5>;
using ElevationCode = SettingCode<3>;
using TauntTypeCode = SettingCode<12>;

struct CombatAttack {
    std::optional<AttackTypeCode> type;
    std::optional<std::int32_t> arc;
    std::optional<std::int32_t> arc_center;
    std::optional<ElevationCode> elevation;
    std::optional<std::int32_t> min_range;
    std::optional<std::int32_t> max_range;
    std::optional<std::int32_t> first_collide_frame;
    std::optional<std::int32_t> collide_duration;
    std::optional<std::int32_t> damage;
    std::optional<std::int32_t> force;
    std::optional<std::int32_t> defense;
    std::optional<std::int32_t> first_defend_frame;
    std::optional<std::int32_t> defend_duration;
    std::optional<std::int32_t> animation;
    std::optional<std::int32_t> col_vertex;
    std::optional<std::int32_t> col_sphere_size;
    std::optional<std::uint32_t> num_attacks;
    std::optional<std::uint32_t> attack00;
    std::optional<std::uint32_t> attack01;
    std::optional<std::uint32_t> attack02;
    bool operator==(const CombatAttack&) const = default;
};

struct CombatDefend {
    std::optional<std::int32_t> arc;
    std::optional<std::int32_t> min_range;
    std::optional<std::int32_t> max_range;
    std::optional<std::int32_t> first_collide_frame;
    std::optional<std::int32_t> collide_duration;
    std::optional<std::int32_t> animation;
    bool operator==(const CombatDefend&) const = default;
};

struct CombatTaunt {
    std::optional<TauntTypeCode> type;
    std::optional<std::string> ykd_label;
    std::optional<std::int32_t> animation;
    bool operator==(const CombatTaunt&) const = default;
};

struct CombatIni {
    std::optional<std::int32_t> sword_clank_1;
    std::optional<std::int32_t> sword_clank_2;
    std::optional<std::int32_t> non_engaged_dist;
    std::optional<std::int32_t> in_face_dist;
    std::optional<std::int32_t> non_engaged_spacing;
    std::optional<std::int32_t> in_combat_threshold;
    std::optional<bool> player_can_die;
    std::optional<std::int32_t> kelva_defend_interval;
    std::optional<std::int32_t> node_timer;
    std::optional<std::uint32_t> max_taunts;
    std::map<std::uint32_t, CombatAttack> attacks;
    std::map<std::uint32_t, CombatDefend> defends;
    std::map<std::uint32_t, CombatTaunt> taunts;
    bool operator==(const CombatIni&) const = default;
};

OlvexResult<CombatIni> parse_combat_ini(std::string_view text);
std::optional<AttackTypeCode> parse_attack_type_code(std::string_view text);
std::optional<ElevationCode> parse_elevation_code(std::string_view text);
std::optional<TauntTypeCode> parse_taunt_type_code(std::string_view text);

}  // namespace olvex::import::menu_ini
