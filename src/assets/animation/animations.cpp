#include "assets/animation/animations.hpp"

#include <fmt/format.h>

#include <bit>

namespace kelva_assets::animation {

namespace json = kelva_base::json;
using kelva_base::Error;

json::Result<Animations> animations_from_bytes(std::string_view bytes) { return json::read_document<Animations>(bytes); }

std::string animations_text(const Animations& animations) { return json::to_compact(animations); }

namespace {

// By the bit pattern, so no floating-point mode can change the answer.
bool finite(float f) { return (std::bit_cast<std::uint32_t>(f) & 0x7F800000u) != 0x7F800000u; }

bool finite(const Float3& v) { return finite(v[0]) && finite(v[1]) && finite(v[2]); }

bool all_finite(const std::vector<Float3>& list) {
    for (const auto& v : list)
        if (!finite(v)) return false;
    return true;
}

bool radius_ok(float r) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(r);
    if (bits == 0x80000000u) return true;  // -0.0
    return finite(r) && (bits & 0x80000000u) == 0;
}

bool known_encoding(std::string_view e) {
    return e == "static_3d" || e == "static_3dc" || e == "animated_i16" || e == "animated_i32" ||
           e == "animated_i16_absolute";
}

kelva_base::Status validate_model(std::string_view c, const AnimationModel& m) {
    if (m.radius && !radius_ok(*m.radius)) return Error(fmt::format("{}: invalid header radius", c));
    if (!known_encoding(m.encoding)) return Error(fmt::format("{}: unsupported frame encoding {}", c, m.encoding));
    if (m.positions.empty() || m.positions.size() != m.normals.size())
        return Error(fmt::format("{}: inconsistent frame tables", c));
    if (m.base_normals.size() != m.faces.size()) return Error(fmt::format("{}: inconsistent base normals", c));
    for (const auto& face : m.faces)
        for (std::uint32_t index : face)
            if (index >= m.base_positions.size()) return Error(fmt::format("{}: face vertex out of range", c));
    bool corners_ok = m.corner_normals.size() == m.faces.size();
    for (std::size_t i = 0; corners_ok && i < m.faces.size(); ++i)
        corners_ok = m.corner_normals[i].size() == m.faces[i].size();
    if (!corners_ok)
        return Error(fmt::format("{}: corner normal table absent or inconsistent; re-export the world", c));
    const std::size_t vertices = m.base_positions.size();
    const std::size_t faces = m.faces.size();
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        if (m.positions[i].size() != vertices) return Error(fmt::format("{} frame {}: vertex count mismatch", c, i));
        const std::size_t normals = m.normals[i].size();
        // Frame 0 is shown with the base normals, so its own list may be empty.
        if (normals != faces && !(i == 0 && normals == 0))
            return Error(fmt::format("{} frame {}: normal count mismatch", c, i));
    }
    bool ok = all_finite(m.base_positions) && all_finite(m.base_normals);
    for (const auto& frame : m.positions) ok = ok && all_finite(frame);
    for (const auto& frame : m.normals) ok = ok && all_finite(frame);
    for (const auto& face : m.corner_normals)
        for (const auto& n : face) ok = ok && (!n || finite(*n));
    if (!ok) return Error(fmt::format("{}: nonfinite geometry", c));
    return {};
}

}  // namespace

kelva_base::Status check_schema(const Animations& a) {
    if (a.version != kAnimationsVersion)
        return Error(fmt::format("world {}: animation schema {} unsupported; re-export the world", a.world, a.version));
    return {};
}

kelva_base::Status validate(const Animations& a) {
    KELVA_TRY(check_schema(a));
    const json::Value* actors = a.metadata.is_object() ? a.metadata.find("actors") : nullptr;
    if (!actors || !actors->is_array()) return Error(fmt::format("world {}: missing animation actors", a.world));
    for (const auto& [name, model] : a.models)
        KELVA_TRY(validate_model(fmt::format("world {} animation {}", a.world, name), model));
    return {};
}

}  // namespace kelva_assets::animation
