#pragma once
// The combat tables and weapons of a scripts document, in their one JSON form:
// absent optional values are written as null and read from null or absence.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.hpp"

namespace kelva_assets::script::combat {

struct Weapon {
    std::string hand_model;
    std::string hilt_model;
    std::int32_t length = 0;
    bool operator==(const Weapon&) const = default;
};

struct Motion {
    std::uint32_t section = 0;  // the COMBAT.INI attack section
    std::int32_t kind = 0;
    std::int32_t animation_group = 0;
    std::int32_t min_range = 0;
    std::int32_t max_range = 0;
    std::int32_t first_collide_frame = 0;
    std::int32_t collide_duration = 0;
    std::optional<std::int32_t> arc;
    std::optional<std::int32_t> arc_center;
    std::optional<std::int32_t> elevation;
    std::optional<std::int32_t> damage;
    std::optional<std::int32_t> force;
    std::optional<std::int32_t> defense;
    std::optional<std::int32_t> first_defend_frame;
    std::optional<std::int32_t> defend_duration;
    std::optional<std::int32_t> col_vertex;
    std::optional<std::int32_t> col_sphere_size;
    bool operator==(const Motion&) const = default;
};

struct Attack {
    bool is_combo = false;
    std::vector<Motion> motions;
    std::int32_t min_range = 0;
    std::int32_t max_range = 0;
    bool operator==(const Attack&) const = default;
};

struct Defense {
    std::int32_t animation_group = 0;
    std::optional<std::int32_t> min_range;
    std::int32_t max_range = 0;
    std::optional<std::int32_t> first_collide_frame;
    std::optional<std::int32_t> collide_duration;
    std::optional<std::int32_t> arc;
    bool operator==(const Defense&) const = default;
};

// The three collections: weapons keyed by item number (quoted decimal keys, a
// repeated key keeps the later weapon), attacks and defences in document order.
using Weapons = std::map<std::uint16_t, Weapon>;
using Attacks = std::vector<Attack>;
using Defenses = std::vector<Defense>;

kelva_base::json::Result<Weapons> read_weapons(std::string_view text);
kelva_base::json::Result<Attacks> read_attacks(std::string_view text);
kelva_base::json::Result<Defenses> read_defenses(std::string_view text);

}  // namespace kelva_assets::script::combat

namespace kelva_base::json {

template <>
struct Record<kelva_assets::script::combat::Weapon> {
    using W = kelva_assets::script::combat::Weapon;
    static constexpr std::string_view name = "Weapon";
    static constexpr auto fields =
        std::make_tuple(field("hand_model", &W::hand_model), field("hilt_model", &W::hilt_model), field("length", &W::length));
};

template <>
struct Record<kelva_assets::script::combat::Motion> {
    using M = kelva_assets::script::combat::Motion;
    static constexpr std::string_view name = "Motion";
    static constexpr auto fields = std::make_tuple(
        field("section", &M::section), field("kind", &M::kind), field("animation_group", &M::animation_group),
        field("min_range", &M::min_range), field("max_range", &M::max_range),
        field("first_collide_frame", &M::first_collide_frame), field("collide_duration", &M::collide_duration),
        field("arc", &M::arc), field("arc_center", &M::arc_center), field("elevation", &M::elevation),
        field("damage", &M::damage), field("force", &M::force), field("defense", &M::defense),
        field("first_defend_frame", &M::first_defend_frame), field("defend_duration", &M::defend_duration),
        field("col_vertex", &M::col_vertex), field("col_sphere_size", &M::col_sphere_size));
};

template <>
struct Record<kelva_assets::script::combat::Attack> {
    using A = kelva_assets::script::combat::Attack;
    static constexpr std::string_view name = "Attack";
    static constexpr auto fields = std::make_tuple(field("is_combo", &A::is_combo), field("motions", &A::motions),
                                                   field("min_range", &A::min_range), field("max_range", &A::max_range));
};

template <>
struct Record<kelva_assets::script::combat::Defense> {
    using D = kelva_assets::script::combat::Defense;
    static constexpr std::string_view name = "Defense";
    static constexpr auto fields = std::make_tuple(
        field("animation_group", &D::animation_group), field("min_range", &D::min_range), field("max_range", &D::max_range),
        field("first_collide_frame", &D::first_collide_frame), field("collide_duration", &D::collide_duration),
        field("arc", &D::arc));
};

}  // namespace kelva_base::json
