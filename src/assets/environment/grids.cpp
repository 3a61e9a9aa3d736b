#include "assets/environment/grids.hpp"

#include <fmt/core.h>

#include <cmath>

#include "assets/environment/builders.hpp"
#include "assets/source/orderings.hpp"
#include "formats/gltf/terrain_mesh.hpp"

namespace kelva_assets::environment {

using kelva_base::Error;
using kelva_base::Result;

// The terrain mesh's height table, in the signed form the engine's grids use.
const std::array<std::int16_t, 128> kEngineHeights = [] {
    std::array<std::int16_t, 128> heights{};
    for (std::size_t i = 0; i < heights.size(); ++i)
        heights[i] = static_cast<std::int16_t>(olvex::gltf::kTerrainHeights[i]);
    return heights;
}();

std::uint64_t grid_side(std::uint64_t n) {
    auto s = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (s * s > n) --s;
    while ((s + 1) * (s + 1) <= n) ++s;
    return s;
}

TerrainHeights terrain_heights(std::span<const std::uint8_t> height_layer, std::int16_t offset) {
    TerrainHeights out{grid_side(height_layer.size()), offset, {}};
    out.heights.reserve(height_layer.size());
    const float base = static_cast<float>(offset);
    for (std::uint8_t code : height_layer) out.heights.push_back(base + static_cast<float>(-kEngineHeights[code & 127]));
    return out;
}

TerrainLighting terrain_lighting(std::span<const std::uint8_t> height_layer, const ModelLighting& model) {
    return TerrainLighting{grid_side(height_layer.size()), model.ambient, model.directional, model.direction};
}

Result<Vec3> wave_parameters(std::string_view text, std::uint32_t world) {
    auto values = number_list_i32(text);
    if (!values) return std::move(values).error().context(fmt::format("world {}: world_wave", world));
    if (values->size() != 3) return Error(fmt::format("world {}: world_wave requires three parameters", world));
    return Vec3{static_cast<float>((*values)[0]), static_cast<float>((*values)[1]), static_cast<float>((*values)[2])};
}

namespace {

// Low 6 bits: 0, 30 and 31 are water everywhere, 5 only beside the vertex's own cell.
bool own_cell_water(std::uint8_t code) {
    code &= 63;
    return code == 0 || code == 30 || code == 31;
}
bool neighbour_water(std::uint8_t code) { return own_cell_water(code) || (code & 63) == 5; }

}  // namespace

Result<Water> water_grid(const Vec3& parameters, std::span<const std::uint8_t> texture_layer) {
    const std::uint64_t side = grid_side(texture_layer.size());
    if (side < 2 || side * side != texture_layer.size()) return Error("invalid terrain grid");
    Water out{parameters, side, std::vector<bool>(texture_layer.size(), false)};
    for (std::uint64_t r = 1; r < side; ++r)
        for (std::uint64_t k = 1; k < side; ++k) {
            const std::uint64_t at = r * side + k;
            out.animated_vertices[at] = own_cell_water(texture_layer[at]) && neighbour_water(texture_layer[at - 1]) &&
                                        neighbour_water(texture_layer[at - side]) &&
                                        neighbour_water(texture_layer[at - side - 1]);
        }
    return out;
}

std::vector<std::uint16_t> water_texture_keys(
    const std::vector<olvex::import::surface_ini::SurfaceAssignment>& assignments) {
    std::vector<std::pair<std::uint16_t, std::uint8_t>> table;
    table.reserve(assignments.size());
    for (const auto& a : assignments) table.emplace_back(a.texture, static_cast<std::uint8_t>(a.surface));
    std::vector<std::uint16_t> keys;
    for (const auto& [key, type] : kelva_assets::source::surface_types_by_key(table))
        if (type >= 1 && type <= 4) keys.push_back(key);
    return keys;
}

Vec3 vertex_colour(const TerrainLighting& lighting, const Vec3& n) {
    const auto& d = lighting.direction;
    float l = -((d[0] * n[0] + d[1] * n[1]) + d[2] * n[2]);
    l = std::isnan(l) ? 0.0f : std::max(0.0f, l);
    Vec3 out{};
    for (int c = 0; c < 3; ++c) {
        const float v = lighting.ambient[c] + lighting.directional[c] * l;
        out[c] = std::isnan(v) ? 0.0f : std::min(std::max(v, 0.0f), 255.0f);
    }
    return out;
}

std::array<float, 4> vertex_rgba(const TerrainLighting& lighting, const Vec3& normal) {
    const Vec3 c = vertex_colour(lighting, normal);
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
}

std::vector<Rgb> world_palette(std::span<const std::uint8_t, 768> palette) {
    std::vector<Rgb> out(256);
    for (std::size_t i = 1; i < 256; ++i)
        for (std::size_t c = 0; c < 3; ++c) out[i][c] = palette[i * 3 + c] & 252;
    return out;
}

}  // namespace kelva_assets::environment
