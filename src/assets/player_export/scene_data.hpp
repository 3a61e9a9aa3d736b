#pragma once
// The player document ({world}.player): movement settings, key codes, the
// player actor's map definition, terrain support grids and the collision scene.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/player_export/collision.hpp"
#include "base/error.hpp"
#include "base/json.hpp"
#include "base/json_record.hpp"

namespace kelva_assets::player {

inline constexpr std::uint32_t kSceneDataVersion = 2;
inline constexpr std::size_t kGridCells = 65536;

// A JSON value copied from the map metadata, members kept in their order.
struct OrderedValue {
    kelva_base::json::Value value;
    bool operator==(const OrderedValue&) const = default;
};

struct JoystickSettings {
    std::array<std::uint8_t, 8> codes{};
    std::int32_t tolerance = 0;
    bool operator==(const JoystickSettings&) const = default;
};

struct MovementSettings {
    std::int32_t standing_height = 0;
    std::uint32_t post_collide_height = 0;
    std::int32_t slide_range = 0;
    std::optional<std::int32_t> slide_speed;
    std::optional<std::array<std::int32_t, 2>> slide_hurt;
    std::optional<std::int32_t> tap_time;
    std::optional<std::int32_t> sheath_sword_delay;
    std::optional<std::int32_t> defend_interval;
    std::optional<std::int32_t> swim_depth;
    std::optional<std::int32_t> max_remap_objects;
    std::uint32_t turn_speed = 0;
    std::uint32_t turn_max_speed = 0;
    std::uint32_t poly_push_units = 0;
    std::optional<JoystickSettings> joystick;
    bool operator==(const MovementSettings&) const = default;
};

struct SceneData {
    std::uint32_t version = kSceneDataVersion;
    std::uint32_t world = 0;
    std::map<std::string, float> model_radii;
    std::optional<std::array<std::uint8_t, 15>> control_codes;
    MovementSettings settings;
    OrderedValue definition;
    std::optional<std::vector<std::int16_t>> heights;
    std::optional<std::vector<bool>> water;
    std::optional<std::vector<std::uint8_t>> terrain_textures;
    std::optional<kelva_assets::player_export::CollisionScene> collision;
    bool operator==(const SceneData&) const = default;
};

// The checks a written or loaded player document must pass.
kelva_base::Status validate_scene_data(const SceneData& scene);

std::string scene_data_json(const SceneData& scene);
kelva_base::Result<SceneData> read_scene_data(std::string_view bytes);

}  // namespace kelva_assets::player

namespace kelva_base::json {

namespace pl_ = kelva_assets::player;

template <>
struct Codec<pl_::OrderedValue> {
    template <class Src>
    static bool read(Src& s, pl_::OrderedValue& out) {
        if constexpr (Src::buffered) return detail_read_sorted(s, out.value);
        else return s.reader().read_value(out.value, false);
    }
    static void write(Writer& w, const pl_::OrderedValue& v) { write_value(w, v.value); }

private:
    // Only an internally tagged variant buffers; no such variant holds this value.
    template <class Src>
    static bool detail_read_sorted(Src& s, Value& out) { return s.fail("a copied metadata value cannot be buffered"); }
};

template <>
struct Record<pl_::JoystickSettings> {
    static constexpr std::string_view name = "JoystickSettings";
    static constexpr auto fields =
        std::make_tuple(field("codes", &pl_::JoystickSettings::codes), field("tolerance", &pl_::JoystickSettings::tolerance));
};
template <>
struct Record<pl_::MovementSettings> {
    using M = pl_::MovementSettings;
    static constexpr std::string_view name = "MovementSettings";
    static constexpr auto fields = std::make_tuple(
        field("standing_height", &M::standing_height), field("post_collide_height", &M::post_collide_height),
        field("slide_range", &M::slide_range), field("slide_speed", &M::slide_speed), field("slide_hurt", &M::slide_hurt),
        field("tap_time", &M::tap_time), field("sheath_sword_delay", &M::sheath_sword_delay),
        field("defend_interval", &M::defend_interval), field("swim_depth", &M::swim_depth),
        field("max_remap_objects", &M::max_remap_objects), field("turn_speed", &M::turn_speed),
        field("turn_max_speed", &M::turn_max_speed), field("poly_push_units", &M::poly_push_units),
        field("joystick", &M::joystick));
};
template <>
struct Record<pl_::SceneData> {
    using S = pl_::SceneData;
    static constexpr std::string_view name = "SceneData";
    static constexpr auto fields = std::make_tuple(
        field("version", &S::version), field("world", &S::world), field("model_radii", &S::model_radii),
        field("control_codes", &S::control_codes), field("settings", &S::settings), field("definition", &S::definition),
        field("heights", &S::heights), field("water", &S::water), field("terrain_textures", &S::terrain_textures),
        field("collision", &S::collision));
};

}  // namespace kelva_base::json
