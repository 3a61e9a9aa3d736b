#include "assets/environment/records.hpp"

#include <fmt/core.h>

#include <cmath>

namespace kelva_assets::environment {

using kelva_base::Error;
using kelva_base::Status;

namespace {

bool all_finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Exactly zero, or of unit length within single-precision slack.
bool zero_or_unit(const Vec3& d) {
    if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f) return true;
    const float squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    return std::fabs(squared - 1.0f) < 0.00001f;
}

bool lighting_ok(const Vec3& ambient, const Vec3& directional, const Vec3& direction) {
    return all_finite(ambient) && all_finite(directional) && all_finite(direction) && zero_or_unit(direction);
}

bool grid_side_ok(std::uint64_t side) { return side >= 2 && side <= 256; }

// Wave speed and frequency drive integer steps in the renderer.
bool whole_wave_number(float v) { return std::trunc(v) == v && std::fabs(v) <= 2147483648.0f; }

}  // namespace

Status validate_effect_images(const Effects& effects) {
    for (const auto& [id, image] : effects.images) {
        const std::uint64_t pixels = std::uint64_t{image.size[0]} * image.size[1];
        const bool metadata_ok = image.size[0] != 0 && image.size[1] != 0 && pixels <= 1073741823 &&
                                 image.texture_scale != 0 && image.alpha >= 1 && image.alpha <= 256 &&
                                 !image.name.empty() && !image.frames.empty();
        if (!metadata_ok) return Error(fmt::format("environment effect texture {}: invalid image metadata", id));
        for (const auto& frame : image.frames)
            if (frame.size() != pixels * 4)
                return Error(fmt::format("environment effect texture {}: frame dimensions differ from pixel bytes", id));
    }
    return {};
}

Status validate_environment(const Environment& e) {
    if (e.effects) {
        if (auto s = validate_effect_images(*e.effects); !s) return s;
    }
    if (const auto& t = e.terrain_heights) {
        bool ok = grid_side_ok(t->side) && t->heights.size() == t->side * t->side;
        for (std::size_t i = 0; ok && i < t->heights.size(); ++i) ok = std::isfinite(t->heights[i]);
        if (!ok) return Error("invalid terrain engine-height grid");
    }
    {
        const auto& t = e.terrain_heights;
        const bool missing = !t && (e.terrain_lighting || e.water);
        const bool differs = t && ((e.terrain_lighting && e.terrain_lighting->side != t->side) ||
                                   (e.water && e.water->side != t->side));
        if (missing || differs) return Error("terrain engine heights missing or grid differs; re-export environment");
    }
    const auto& m = e.model_lighting;
    if (!lighting_ok(m.ambient, m.directional, m.direction))
        return Error("invalid model lighting strengths or direction");
    const auto [near_plane, far_plane] = e.clipping;
    if (!(std::isfinite(near_plane) && std::isfinite(far_plane) && near_plane > 0.0f && far_plane > near_plane))
        return Error("invalid scene clipping distances");
    if (const auto& sky = e.sky) {
        if (sky->width < 1 || sky->width > 8192 || sky->height < 1 || sky->height > 8192)
            return Error("invalid sky dimensions");
        if (sky->rgba.size() != std::uint64_t{sky->width} * sky->height * 4) return Error("invalid sky pixels");
        if (!std::isfinite(sky->level) || !std::isfinite(sky->scale) || sky->scale == 0.0f)
            return Error("invalid sky plane parameters");
        if (const auto& sun = sky->sun) {
            const auto [w, h] = sun->size;
            if (w < 1 || w > 256 || h < 1 || h > 256 || sun->alpha.size() != std::uint64_t{w} * h)
                return Error("invalid sun pixels");
            const bool geometry_ok = all_finite(sun->center) && std::isfinite(sun->half_size[0]) &&
                                     std::isfinite(sun->half_size[1]) && sun->half_size[0] > 0.0f &&
                                     sun->half_size[1] > 0.0f;
            if (!geometry_ok) return Error("invalid sun geometry");
        }
    }
    if (const auto& l = e.terrain_lighting) {
        if (!grid_side_ok(l->side) || !lighting_ok(l->ambient, l->directional, l->direction))
            return Error("invalid terrain lighting grid, strengths or direction");
        if (e.water && e.water->side != l->side) return Error("terrain lighting/water grid mismatch");
    } else if (e.water && !grid_side_ok(e.water->side)) {
        return Error("invalid water grid");
    }
    if (const auto& w = e.water) {
        if (w->animated_vertices.size() != w->side * w->side) return Error("invalid water grid");
        if (!all_finite(w->parameters) || !whole_wave_number(w->parameters[1]) || !whole_wave_number(w->parameters[2]))
            return Error("invalid wave parameters");
    }
    return {};
}

std::string environment_json(const Environment& environment) { return kelva_base::json::to_compact(environment); }

kelva_base::Result<Environment> read_environment(std::string_view bytes) {
    auto read = kelva_base::json::read_document<Environment>(bytes);
    if (!read) return read.error().to_error();
    return std::move(*read);
}

kelva_base::Digest256 environment_identity(const Environment& environment) {
    return kelva_base::blake3(kelva_base::as_bytes(environment_json(environment)));
}

std::string environment_identity_hex(const Environment& environment) {
    const auto digest = environment_identity(environment);
    return kelva_base::to_hex(digest);
}

std::string effects_json(const Effects& effects) { return kelva_base::json::to_compact(effects); }

std::string effects_identity(const Effects& effects) {
    return kelva_base::blake3_hex(kelva_base::as_bytes(effects_json(effects)));
}

}  // namespace kelva_assets::environment
