#pragma once
// The grid fields of the environment document, made from a world's terrain
// layers: engine heights, terrain lighting, the animated water grid, and the
// water texture keys of SURFACE.INI.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "assets/environment/records.hpp"
#include "base/error.hpp"
#include "formats/import/surface_ini.hpp"

namespace kelva_assets::environment {

// Engine heights by the low 7 bits of a height code.
extern const std::array<std::int16_t, 128> kEngineHeights;

// The largest s with s * s <= n.
std::uint64_t grid_side(std::uint64_t n);

// Layer 0 of the terrain and WORLD.INI world_scapeshift.
TerrainHeights terrain_heights(std::span<const std::uint8_t> height_layer, std::int16_t offset);
TerrainLighting terrain_lighting(std::span<const std::uint8_t> height_layer, const ModelLighting& model);
// The world_wave value: amplitude, speed, frequency.
kelva_base::Result<Vec3> wave_parameters(std::string_view text, std::uint32_t world);
// Layer 2 of the terrain: a vertex waves when the four cells around it are water.
kelva_base::Result<Water> water_grid(const Vec3& parameters, std::span<const std::uint8_t> texture_layer);
// Texture keys whose surface is one of the four water types, ascending.
std::vector<std::uint16_t> water_texture_keys(const std::vector<olvex::import::surface_ini::SurfaceAssignment>& assignments);

// Shading of a terrain vertex with unit normal n: red, green, blue in 0..255.
Vec3 vertex_colour(const TerrainLighting& lighting, const Vec3& normal);
std::array<float, 4> vertex_rgba(const TerrainLighting& lighting, const Vec3& normal);

// 256 entries of 768 palette bytes: entry 0 black, the two low bits of every channel cleared.
std::vector<Rgb> world_palette(std::span<const std::uint8_t, 768> palette);

}  // namespace kelva_assets::environment
