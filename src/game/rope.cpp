#include "game/rope.hpp"

#include <cmath>
#include <numbers>

#include "base/json.hpp"
#include "base/wrap.hpp"

namespace kelva_game::rope {

namespace wrap = kelva_base::wrap;

double angle_radians(std::int32_t angle) {
    return double(angle) * (2.0 * std::numbers::pi) * (1.0 / 2048.0);
}

std::int32_t fixed_sin(std::int32_t angle) {
    const std::int32_t a = angle & 0x7ff;
    if (a > 1024) return -fixed_sin(2048 - a);
    if (a == 1024) return 0;
    return static_cast<std::int32_t>(std::trunc(std::sin(double(a) * std::numbers::pi / 1024.0) * 65536.0));
}

namespace {

// Tilt of a link from the accumulated tilt value: minus value / 256 rounded down, kept to 11 bits.
std::int32_t tilt_of(std::int32_t value) { return wrap::neg(wrap::sar(value, 8)) & 0x7ff; }

struct Trig {
    float sin_h, cos_h, sin_t, cos_t;
};

Trig trig(std::int32_t heading, std::int32_t tilt) {
    const double h = angle_radians(heading);
    const double t = angle_radians(tilt);
    return {float(std::sin(h)), float(std::cos(h)), float(std::sin(t)), float(std::cos(t))};
}

// The next link's position: previous + scale * direction, with the direction
// formed in single precision and the sum in double precision.
std::array<double, 3> advance(const std::array<double, 3>& from, float scale, std::int32_t heading, std::int32_t tilt) {
    const Trig g = trig(heading, tilt);
    const float dx = -g.sin_h * g.sin_t;
    const float dy = -g.cos_t;
    const float dz = g.cos_h * g.sin_t;
    const double s = scale;
    return {from[0] + s * double(dx), from[1] + s * double(dy), from[2] + s * double(dz)};
}

std::uint64_t geometry_links(std::uint64_t length) { return length < kMaxGeometryLinks ? length : kMaxGeometryLinks; }

namespace json = kelva_base::json;

// Signed integers, or unsigned ones up to 2^63 - 1; floats and larger numbers are not.
std::optional<std::int64_t> integer_of(const json::Value* value) {
    if (!value || !value->is_number()) return std::nullopt;
    const auto& n = value->as_number();
    if (n.kind == json::Number::Kind::I64) return n.i;
    if (n.kind == json::Number::Kind::U64 && n.u <= 0x7fffffffffffffffull) return std::int64_t(n.u);
    return std::nullopt;
}

std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

}  // namespace

kelva_base::Result<RopeRecord> parse_rope_record(const json::Value& object) {
    using kelva_base::Error;
    auto member = [&](std::string_view key) { return object.is_object() ? object.find(key) : nullptr; };
    RopeRecord record;
    const json::Value* position = member("position");
    if (!position || !position->is_array() || position->as_array().size() != 3)
        return Error("rope record: position missing");
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& axis = position->as_array()[k];
        if (!axis.is_number()) return Error("rope record: position axis " + std::to_string(k));
        record.position[k] = static_cast<float>(axis.as_number().as_double());
    }
    std::int64_t fields[5];
    static constexpr const char* keys[] = {"angle_y", "rope_type", "swing", "speed", "length"};
    for (std::size_t i = 0; i < 5; ++i) {
        const auto value = integer_of(member(keys[i]));
        if (!value) return Error(std::string("rope record: ") + keys[i] + " missing");
        fields[i] = *value;
    }
    record.angle_y = low32(fields[0]);
    record.rope_type = static_cast<std::uint8_t>(fields[1]);
    record.swing = low32(fields[2]);
    record.speed = low32(fields[3]);
    record.length = fields[4] < 0 ? 0 : std::uint64_t(fields[4]);
    if (const json::Value* model = member("static_model"); model && model->is_string() && !model->as_string().empty())
        record.static_model = model->as_string();
    record.has_static_model = record.static_model.has_value();
    if (const json::Value* sounds = member("unknown1"); sounds && sounds->is_array()) {
        for (std::size_t k = 0; k < 3 && k < sounds->as_array().size(); ++k) {
            if (const auto value = integer_of(&sounds->as_array()[k])) record.unknown1[k] = low32(*value);
        }
    }
    return record;
}

Rope::Rope(const RopeRecord& record, float scale)
    : static_model(record.static_model),
      has_static_model(record.has_static_model),
      length(record.length),
      position(record.position),
      angle_y(record.angle_y),
      swing(record.swing),
      speed(record.speed < 1 ? 199 : record.speed),
      link_scale(scale),
      amplitude((record.rope_type & 0x20) ? record.swing : 0),
      unknown1(record.unknown1),
      type_flags(std::uint8_t(record.rope_type | (std::uint8_t(record.has_static_model ? 1 : 0) << 4))) {}

void Rope::clamp_attachments() {
    std::int32_t limit;
    if (length > 0x7fffffffu) {
        limit = 0x7ffffffe;
    } else if (length >= 3) {
        limit = std::int32_t(length - 1);
    } else {
        limit = 1;
    }
    for (auto& attachment : attachments) {
        if (attachment.node <= 0) attachment.node = 1;
        if (attachment.node > limit) attachment.node = limit;
    }
}

SwingResult Rope::swing_step(std::int32_t sum, std::int32_t current) {
    SwingResult result{false, current};
    const std::int64_t q4 = swing / 4;
    const std::int64_t q5 = swing / 5;
    const bool both_zero = sum == 0 && previous_sum == 0;
    const bool crossed = (sum >= 0 && previous_sum < 0) || (sum < 0 && previous_sum >= 0) || both_zero;
    if (crossed) {
        if (swing >= 12 && !attachments.empty()) {
            const std::int64_t a = amplitude;
            if (unknown1[2] != 0 && a >= 3 * q4) {
                result = {true, unknown1[2]};
            } else if (unknown1[1] != 0 && a >= 2 * q4) {
                result = {true, unknown1[1]};
            } else {
                result = {a >= q4 && unknown1[0] != 0, unknown1[0]};
            }
        }
        const std::int64_t p = push;
        if (p > 0) {
            std::int32_t k;
            if (p >= 5 && p > 4 * q5) {
                k = 5;
            } else if (p >= 4 && p > 3 * q5) {
                k = 4;
            } else if (p != 1 && p > 2 * q5) {
                k = 2;
            } else {
                k = 1;
            }
            amplitude = wrap::add(amplitude, k);
            push = wrap::sub(push, k);
        } else if (p < 0) {
            const std::int64_t n = -p;
            std::int32_t k = 1;
            if (n > 3 * q5) k = n > 4 * q5 ? 5 : 4;
            amplitude = wrap::sub(amplitude, k);
            push = wrap::add(push, k);
        } else if (!both_zero) {
            const std::int64_t a = amplitude;
            if (a > 4 * q5) {
                amplitude = wrap::sub(amplitude, 5);
            } else if (a > 3 * q5) {
                amplitude = wrap::sub(amplitude, 4);
            } else if (a > 2 * q5) {
                amplitude = wrap::sub(amplitude, 2);
            } else if (a != 0) {
                amplitude = wrap::sub(amplitude, 1);
            }
        }
    }
    direction = sum == 0 || previous_sum >= sum;
    previous_sum = sum;
    return result;
}

std::vector<RopePoint> Rope::link_points() const {
    const std::uint64_t count = geometry_links(length);
    std::vector<RopePoint> points;
    if (count == 0) return points;
    points.reserve(count);
    const std::int32_t heading = wrap::neg(angle_y) & 0x7ff;
    std::array<double, 3> at = {double(position[0]), double(position[1]), double(position[2])};
    points.push_back({position[0], position[1], position[2], heading, tilt_of(amplitude)});
    for (std::uint64_t k = 1; k < count; ++k) {
        const std::int32_t d = wrap::mul(std::int32_t(k - 1), step);
        at = advance(at, link_scale, heading, points.back().tilt);
        points.push_back({float(at[0]), float(at[1]), float(at[2]), heading, tilt_of(d)});
    }
    return points;
}

std::optional<RopePoint> Rope::end_point() const {
    const auto points = link_points();
    if (points.empty()) return std::nullopt;
    const RopePoint& last = points.back();
    const auto at = advance({double(last.x), double(last.y), double(last.z)}, link_scale, last.heading, last.tilt);
    const std::uint64_t links = length - 1;
    const std::int32_t e = links > 0x7fffffffu ? 0 : wrap::mul(std::int32_t(links), step);
    return RopePoint{float(at[0]), float(at[1]), float(at[2]), last.heading, tilt_of(e)};
}

std::optional<RopeTransform> Rope::end_transform() const {
    const auto end = end_point();
    if (!end) return std::nullopt;
    const Trig g = trig(end->heading, end->tilt);
    RopeTransform out;
    out.translation = {-20.0f * end->x, -20.0f * end->y, float(20.0 * double(end->z) + 65535.99609375)};
    out.columns = {{
        {g.cos_h, g.sin_h * g.sin_t, g.sin_h * g.cos_t},
        {0.0f, g.cos_t, -g.sin_t},
        {-g.sin_h, g.cos_h * g.sin_t, g.cos_h * g.cos_t},
    }};
    return out;
}

Rotation link_rotation(const RopePoint& point) {
    const Trig g = trig(point.heading, point.tilt);
    return {{
        {g.cos_h, g.sin_h * g.sin_t, -g.sin_h * g.cos_t},
        {0.0f, g.cos_t, g.sin_t},
        {g.sin_h, -g.cos_h * g.sin_t, g.cos_h * g.cos_t},
    }};
}

RopeState Rope::capture_state() const {
    return {amplitude, phase, step, push, direction, previous_sum, attachments};
}

void Rope::restore_state(const RopeState& state) {
    amplitude = state.amplitude;
    phase = state.phase;
    step = state.step;
    push = state.push;
    direction = state.direction;
    previous_sum = state.previous_sum;
    attachments = state.attachments;
}

}  // namespace kelva_game::rope
