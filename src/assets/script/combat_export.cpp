#include "assets/script/combat_export.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelva_assets::script::combat {

using kelva_base::Error;

namespace {

// COMBAT.INI numbers animations from 0; the records keep group codes.
constexpr std::int32_t kAnimationGroupBase = 97;
constexpr std::int32_t kTauntAnimationBase = 152;

std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

Motion motion_from_attack(const ini::CombatAttack& s, std::uint32_t number) {
    Motion m;
    m.section = number;
    m.kind = s.type ? s.type->number : 0;
    m.animation_group = s.animation ? wrap_add(*s.animation, kAnimationGroupBase) : kAnimationGroupBase;
    m.min_range = s.min_range.value_or(0);
    m.max_range = s.max_range.value_or(0);
    m.first_collide_frame = s.first_collide_frame.value_or(0);
    m.collide_duration = s.collide_duration.value_or(0);
    m.arc = s.arc.value_or(0);
    m.arc_center = s.arc_center.value_or(0);
    m.elevation = s.elevation ? s.elevation->number : 0;
    m.damage = s.damage.value_or(0);
    m.force = s.force.value_or(0);
    m.defense = s.defense.value_or(0);
    m.first_defend_frame = s.first_defend_frame.value_or(0);
    m.defend_duration = s.defend_duration.value_or(0);
    m.col_vertex = s.col_vertex.value_or(0);
    m.col_sphere_size = s.col_sphere_size.value_or(0);
    return m;
}

kelva_base::Result<std::vector<std::uint32_t>> attack_list(std::string_view label,
                                                           const std::array<std::optional<std::uint32_t>, 3>& values,
                                                           std::uint32_t count) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < count && i < values.size(); ++i) {
        if (!values[i]) return Error(fmt::format("{}: attack{:02} absent", label, i));
        out.push_back(*values[i]);
    }
    return out;
}

kelva_base::Result<Attacks> export_attacks(const std::map<std::uint32_t, ini::CombatAttack>& sections) {
    Attacks out;
    for (std::uint32_t n = 0;; ++n) {
        const auto it = sections.find(n);
        if (it == sections.end() || (!it->second.type && !it->second.damage)) return out;
        const auto& s = it->second;
        const std::string label = fmt::format("COMBAT.INI attack{:02}", n);
        const bool combo = s.type && s.type->number == 2;
        std::vector<std::uint32_t> refs{n};
        if (combo) {
            if (!s.num_attacks) return Error(fmt::format("{}: num_attacks absent", label));
            if (*s.num_attacks > 3)
                return Error(fmt::format("{}: num_attacks {} exceeds supported reference fields", label, *s.num_attacks));
            KELVA_TRY_ASSIGN(refs, attack_list(label, {s.attack00, s.attack01, s.attack02}, *s.num_attacks));
        }
        Attack attack;
        attack.is_combo = combo;
        for (std::uint32_t ref : refs) {
            const auto found = sections.find(ref);
            if (found == sections.end()) return Error(fmt::format("{}: referenced attack{:02} absent", label, ref));
            attack.motions.push_back(motion_from_attack(found->second, ref));
        }
        if (combo) {
            attack.min_range = 65535;
            attack.max_range = -1;
            for (const auto& m : attack.motions) {
                attack.min_range = std::min(attack.min_range, m.min_range);
                attack.max_range = std::max(attack.max_range, m.max_range);
            }
        } else {
            attack.min_range = attack.motions.front().min_range;
            attack.max_range = attack.motions.front().max_range;
        }
        out.push_back(std::move(attack));
    }
}

kelva_base::Result<Defenses> export_defenses(const std::map<std::uint32_t, ini::CombatDefend>& sections) {
    Defenses out;
    for (std::uint32_t n = 0;; ++n) {
        const auto it = sections.find(n);
        if (it == sections.end() || !it->second.max_range || *it->second.max_range == 0) return out;
        const auto& s = it->second;
        if (!s.animation) return Error(fmt::format("COMBAT.INI defend{:02}: animation absent", n));
        out.push_back(Defense{wrap_add(*s.animation, kAnimationGroupBase), s.min_range, *s.max_range,
                              s.first_collide_frame, s.collide_duration, s.arc});
    }
}

kelva_base::Result<std::vector<CombatTaunt>> taunt_list(std::string_view owner, std::uint32_t first_taunt,
                                                        std::uint8_t count, std::uint32_t max_taunts,
                                                        const std::map<std::uint32_t, ini::CombatTaunt>& taunts) {
    std::vector<CombatTaunt> out;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (first_taunt > UINT32_MAX - i) return Error("combat taunt range overflow");
        const std::uint32_t n = first_taunt + i;
        if (n > max_taunts)
            return Error(fmt::format("{}: combat taunt index {} exceeds max_taunts {}", owner, n, max_taunts));
        const auto it = taunts.find(n);
        if (n == max_taunts || it == taunts.end()) {
            out.push_back(CombatTaunt{});
            continue;
        }
        const auto& t = it->second;
        if (!t.type) return Error(fmt::format("{}: COMBAT.INI [taunt{}] type absent", owner, n));
        if (t.type->number < 0 || t.type->number > 255)
            return Error(fmt::format("{}: COMBAT.INI [taunt{}] type {} outside byte range", owner, n, t.type->number));
        if (!t.ykd_label) return Error(fmt::format("{}: COMBAT.INI [taunt{}] ykd_label absent", owner, n));
        if (t.ykd_label->size() < 4)
            return Error(fmt::format("{}: COMBAT.INI [taunt{}] ykd_label shorter than four bytes", owner, n));
        if (!t.animation) return Error(fmt::format("{}: COMBAT.INI [taunt{}] animation absent", owner, n));
        CombatTaunt taunt;
        taunt.trigger = static_cast<std::uint8_t>(t.type->number);
        for (std::size_t b = 0; b < 4; ++b) taunt.label[b] = static_cast<std::uint8_t>((*t.ykd_label)[b]);
        taunt.animation = *t.animation == 0 ? 0 : wrap_add(*t.animation, kTauntAnimationBase);
        out.push_back(taunt);
    }
    return out;
}

}  // namespace kelva_assets::script::combat
