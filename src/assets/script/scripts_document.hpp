#pragma once
// A world's scripts document: one declaration drives its compact writer, its
// readers (object and array form) and its content identity.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/script/combat.hpp"
#include "assets/script/program_records.hpp"
#include "assets/script/settings.hpp"
#include "base/error.hpp"
#include "vrel/attributes.hpp"

namespace kelva_assets::script {

inline constexpr std::uint32_t kScriptsVersion = 30;

struct CombatTaunt {
    std::uint8_t trigger = 0;
    std::array<std::uint8_t, 4> label{};
    std::int32_t animation = 0;
    bool operator==(const CombatTaunt&) const = default;
};

struct Actor {
    std::uint64_t header_index = 0;
    std::uint32_t code_origin = 0;
    std::uint16_t instances = 0;
    std::optional<std::string> namespace_name;  // "namespace"
    std::vector<std::vector<std::int32_t>> instance_variables;
    std::vector<std::array<std::int32_t, 3>> location_offsets;
    Program program;
    kelva_vrel::ActorAttributes attributes;
    std::optional<Call> native_hook;
    std::vector<CombatTaunt> combat_taunts;
    bool operator==(const Actor&) const = default;
};

struct Instance {
    std::uint32_t object_id = 0;
    std::string actor;
    std::uint8_t object_type = 0;
    std::uint8_t active = 0;
    std::string model_name;
    std::uint8_t model_mode = 0;
    std::int16_t light_intensity = 0;
    std::int16_t light_radius = 0;
    std::array<std::int16_t, 3> light_rgb{};
    std::int16_t texture = 0;
    std::array<std::int64_t, 3> map_position{};
    std::array<std::uint32_t, 3> angles{};
    bool operator==(const Instance&) const = default;
};

using TextureFrames = std::map<std::uint16_t, std::map<std::uint16_t, std::uint16_t>>;

struct Scripts {
    std::uint32_t version = kScriptsVersion;
    combat::Weapons weapons;
    combat::Attacks combat_attacks;
    combat::Defenses combat_defenses;
    std::optional<std::int32_t> in_combat_threshold;
    std::optional<std::int32_t> lineup_distance;
    std::optional<std::int32_t> view_distance;
    TextureFrames texture_frames;
    std::optional<std::int32_t> non_engaged_spacing;
    std::array<std::optional<std::int32_t>, 2> combat_clank_effects{};
    std::optional<std::int32_t> node_timer;
    ClockSettings clock;
    UpdateSettings updates;
    CameraSettings camera;
    DialogueSettings dialogue;
    bool player_distance_override = false;
    std::uint32_t actor_pool_capacity = 0;
    std::string content_id;
    std::uint32_t world = 0;
    Definition definition;
    std::map<std::string, Actor> actors;
    std::vector<std::string> shells;
    std::vector<Instance> instances;
    std::map<std::string, std::string> unsupported;
    bool operator==(const Scripts&) const = default;
};

// The whole document from its bytes: one pass, only whitespace after it.
kelva_base::json::Result<Scripts> scripts_from_bytes(std::string_view bytes);
// Compact text, keys in declaration order.
std::string scripts_text(const Scripts& scripts);

// The compact text of everything but `content_id`, grouped as the identity hashes it.
std::string identity_text(const Scripts& scripts);
// BLAKE3 of identity_text, 64 lower-case hex digits.
kelva_base::Result<std::string> content_identity(const Scripts& scripts);

// The whole document's check, first failure wins; it never repairs.
kelva_base::Status validate_system_settings(const Scripts& scripts);

}  // namespace kelva_assets::script

namespace kelva_base::json {

// Any number of bytes is read, then exactly 256 are required.
template <>
struct Codec<kelva_vrel::ActorAttributes> {
    template <class Src>
    static bool read(Src& s, kelva_vrel::ActorAttributes& out) {
        std::vector<std::uint8_t> bytes;
        if (!kelva_base::json::read(s, bytes)) return false;
        auto attributes = kelva_vrel::actor_attributes_from_vec(std::move(bytes));
        if (!attributes) return s.fail(attributes.error().message());
        out = *attributes;
        return true;
    }
    static void write(Writer& w, const kelva_vrel::ActorAttributes& a) {
        w.begin_array();
        for (std::uint8_t b : a.bytes) w.u64(b);
        w.end_array();
    }
    static Value to_value(const kelva_vrel::ActorAttributes& a) {
        Value::Array items;
        items.reserve(a.bytes.size());
        for (std::uint8_t b : a.bytes) items.emplace_back(static_cast<std::uint32_t>(b));
        return Value(std::move(items));
    }
};

template <>
struct Record<kelva_assets::script::CombatTaunt> {
    using T = kelva_assets::script::CombatTaunt;
    static constexpr std::string_view name = "CombatTaunt";
    static constexpr auto fields =
        std::make_tuple(field("trigger", &T::trigger), field("label", &T::label), field("animation", &T::animation));
};

template <>
struct Record<kelva_assets::script::Actor> {
    using T = kelva_assets::script::Actor;
    static constexpr std::string_view name = "Actor";
    static constexpr auto fields = std::make_tuple(
        field("header_index", &T::header_index), field("code_origin", &T::code_origin), field("instances", &T::instances),
        field("namespace", &T::namespace_name), field("instance_variables", &T::instance_variables),
        field("location_offsets", &T::location_offsets), field("program", &T::program),
        field("attributes", &T::attributes), field("native_hook", &T::native_hook),
        defaulted("combat_taunts", &T::combat_taunts, [] { return std::vector<kelva_assets::script::CombatTaunt>{}; }));
};

template <>
struct Record<kelva_assets::script::Instance> {
    using T = kelva_assets::script::Instance;
    static constexpr std::string_view name = "Instance";
    static constexpr auto fields = std::make_tuple(
        field("object_id", &T::object_id), field("actor", &T::actor), field("object_type", &T::object_type),
        field("active", &T::active), field("model_name", &T::model_name), field("model_mode", &T::model_mode),
        field("light_intensity", &T::light_intensity), field("light_radius", &T::light_radius),
        field("light_rgb", &T::light_rgb), defaulted("texture", &T::texture, [] { return std::int16_t{0}; }),
        field("map_position", &T::map_position), field("angles", &T::angles));
};

template <>
struct Record<kelva_assets::script::Scripts> {
    using T = kelva_assets::script::Scripts;
    using OptI32 = std::optional<std::int32_t>;
    static constexpr std::string_view name = "Scripts";
    // In the array form lineup_distance and view_distance may be cut off like the
    // defaulted fields, while the other optional numbers need an element.
    static constexpr auto fields = std::make_tuple(
        field("version", &T::version), field("weapons", &T::weapons), field("combat_attacks", &T::combat_attacks),
        field("combat_defenses", &T::combat_defenses), field("in_combat_threshold", &T::in_combat_threshold),
        defaulted("lineup_distance", &T::lineup_distance, [] { return OptI32{}; }),
        defaulted("view_distance", &T::view_distance, [] { return OptI32{}; }),
        defaulted("texture_frames", &T::texture_frames, [] { return kelva_assets::script::TextureFrames{}; }),
        field("non_engaged_spacing", &T::non_engaged_spacing), field("combat_clank_effects", &T::combat_clank_effects),
        field("node_timer", &T::node_timer), field("clock", &T::clock), field("updates", &T::updates),
        defaulted("camera", &T::camera, [] { return kelva_assets::script::CameraSettings{}; }),
        field("dialogue", &T::dialogue), field("player_distance_override", &T::player_distance_override),
        field("actor_pool_capacity", &T::actor_pool_capacity), field("content_id", &T::content_id),
        field("world", &T::world), field("definition", &T::definition), field("actors", &T::actors),
        defaulted("shells", &T::shells, [] { return std::vector<std::string>{}; }),
        field("instances", &T::instances), field("unsupported", &T::unsupported));
};

}  // namespace kelva_base::json
