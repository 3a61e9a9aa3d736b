#pragma once
// Hanging ropes and chains: the rope as data, its link geometry in the game's
// own float order, and the bookkeeping of one swing step.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace kelva_base::json {
class Value;
}

namespace kelva_game::rope {

// One rope as read from a world's metadata.
struct RopeRecord {
    std::array<float, 3> position{};
    std::int32_t angle_y = 0;
    std::uint8_t rope_type = 0;
    std::int32_t swing = 0;
    std::int32_t speed = 0;
    std::uint64_t length = 0;
    std::optional<std::string> static_model;
    bool has_static_model = false;
    std::array<std::int32_t, 3> unknown1{};  // sounds of small, medium and large swings
};

struct RopeAttachment {
    std::uint64_t actor = 0;
    std::int32_t node = 0;
    std::int32_t word = 0;
    bool operator==(const RopeAttachment&) const = default;
};

struct RopePoint {
    float x = 0, y = 0, z = 0;
    std::int32_t heading = 0;  // 0..2047
    std::int32_t tilt = 0;     // 0..2047
    bool operator==(const RopePoint&) const = default;
};

// 3x3 rotation stored by columns.
using Rotation = std::array<std::array<float, 3>, 3>;

struct RopeTransform {
    std::array<float, 3> translation{};
    Rotation columns{};
};

// What a session document keeps of a rope.
struct RopeState {
    std::int32_t amplitude = 0;
    std::int32_t phase = 0;
    std::int32_t step = 0;
    std::int32_t push = 0;
    bool direction = false;
    std::int32_t previous_sum = 0;
    std::vector<RopeAttachment> attachments;
    bool operator==(const RopeState&) const = default;
};

struct SwingResult {
    bool play = false;
    std::int32_t sound = 0;
    bool operator==(const SwingResult&) const = default;
};

// Geometry is produced for at most this many links; a record can ask for
// any 64-bit length, which no world uses.
inline constexpr std::uint64_t kMaxGeometryLinks = 1u << 16;

// One member of a world's `ropes` list (a JSON object).
kelva_base::Result<RopeRecord> parse_rope_record(const kelva_base::json::Value& object);

class Rope {
public:
    Rope(const RopeRecord& record, float link_scale);

    // Keeps every attachment on a link the rope has.
    void clamp_attachments();
    // One frame's swing bookkeeping; `sum` is (length - 1) * step.
    SwingResult swing_step(std::int32_t sum, std::int32_t current);

    std::vector<RopePoint> link_points() const;
    std::optional<RopePoint> end_point() const;
    std::optional<RopeTransform> end_transform() const;

    RopeState capture_state() const;
    void restore_state(const RopeState& state);

    std::optional<std::pair<std::uint64_t, std::int32_t>> climb_limit;
    std::vector<RopeAttachment> attachments;
    std::optional<std::string> static_model;
    bool has_static_model = false;
    std::uint64_t length = 0;
    std::array<float, 3> position{};
    std::int32_t angle_y = 0;
    std::int32_t swing = 0;
    std::int32_t speed = 0;
    float link_scale = 0;
    std::int32_t amplitude = 0;
    std::int32_t phase = 0;
    std::int32_t step = 0;
    std::int32_t push = 0;
    std::int32_t previous_sum = 0;
    std::array<std::int32_t, 3> unknown1{};
    std::uint8_t type_flags = 0;
    bool direction = false;
};

// Rotation of one link, in world space.
Rotation link_rotation(const RopePoint& point);
// Sine of an 11-bit angle in 16.16 fixed point.
std::int32_t fixed_sin(std::int32_t angle);
// An 11-bit angle in radians, in double precision.
double angle_radians(std::int32_t angle);

}  // namespace kelva_game::rope
