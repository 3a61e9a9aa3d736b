#pragma once
// Conversion of parsed models (and, in terrain_mesh.hpp, the terrain grid)
// into glTF primitives: non-indexed triangle lists grouped by material.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "formats/import/model3d.hpp"

namespace olvex::gltf {

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;

struct ColorKey {
    std::uint8_t r = 0, g = 0, b = 0, palette_index = 0;
    auto operator<=>(const ColorKey&) const = default;
};
struct PaletteColorKey {
    std::uint8_t r = 0, g = 0, b = 0, palette_index = 0;
    auto operator<=>(const PaletteColorKey&) const = default;
};
struct TextureKey {
    std::uint16_t texture_id = 0;
    std::uint8_t image_id = 0;
    auto operator<=>(const TextureKey&) const = default;
};
struct TerrainTextureKey {
    std::uint16_t texture_set = 0;
    std::uint8_t texture_number = 0;
    auto operator<=>(const TerrainTextureKey&) const = default;
};
struct NoTextureKey {
    auto operator<=>(const NoTextureKey&) const = default;
};
// Compared by variant first (in this order), then by the fields.
using MaterialKey = std::variant<ColorKey, PaletteColorKey, TextureKey, TerrainTextureKey, NoTextureKey>;

struct AdmissionPolygon {
    std::optional<std::vector<std::uint32_t>> vertices;
    std::optional<Vec3> normal;
    std::uint32_t source_face = 0;
    bool operator==(const AdmissionPolygon&) const = default;
};

struct AdmissionMetadata {
    std::uint32_t version = 1;
    std::uint32_t radius_fixed = 0;
    std::vector<AdmissionPolygon> polygons;
    bool operator==(const AdmissionMetadata&) const = default;
};

kelva_base::json::Value to_json(const AdmissionPolygon& polygon);
kelva_base::json::Value to_json(const AdmissionMetadata& metadata);

struct PrimitiveBuffers {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> texcoords;
    std::vector<std::uint32_t> indices;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sources;  // (vertex index, face index)
    std::vector<std::array<std::uint8_t, 2>> vertex_flags;
    std::optional<AdmissionMetadata> admission;
    std::uint32_t radius = 0;
    Vec3 bounds_min{};
    Vec3 bounds_max{};
    MaterialKey material = NoTextureKey{};
    bool from_model = true;
};

// A fresh primitive: empty lists and bounds at plus and minus infinity.
PrimitiveBuffers empty_primitive(MaterialKey material, bool from_model);
// Widens the bounds to hold `position`.
void widen_bounds(PrimitiveBuffers& primitive, const Vec3& position);

// The 256-colour palette, three bytes a colour.
using Palette = std::span<const std::uint8_t, 768>;

std::vector<PrimitiveBuffers> build_model_primitives(const olvex::import::model3d::Model3d& model,
                                                     std::optional<Palette> palette, bool keep_textures);

using NamedModel = std::pair<std::string, olvex::import::model3d::Model3d>;
using NamedPrimitives = std::pair<std::string, std::vector<PrimitiveBuffers>>;
// One conversion per model on the worker pool; the result keeps the input order.
std::vector<NamedPrimitives> build_primitives_parallel(const std::vector<NamedModel>& models,
                                                       std::optional<Palette> palette, bool keep_textures);

// The polygon's vertex list, or none when a corner received no vertex.
std::optional<std::vector<std::uint32_t>> collect_corner_vertices(
    const std::vector<std::optional<std::uint32_t>>& corners);

}  // namespace olvex::gltf
