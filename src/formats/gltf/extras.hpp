#pragma once
// The program's own metadata in the `extras` of a scene file's nodes, mesh
// primitives and materials: one record per extra, read from the extras text as
// the glTF loader keeps it. Readers check shape and width only; versions and
// values are handed on for the scene preparation to check.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace olvex::gltf::extras {

using Rgb = std::array<std::uint8_t, 3>;

namespace geometry {
// Each vertex of a primitive tied to the model it was built from.
struct MeshFrameBinding {
    std::uint32_t version = 0;
    std::vector<std::array<std::uint32_t, 2>> source_vertices;  // (source vertex, source face)
    bool operator==(const MeshFrameBinding&) const = default;
};
struct PrimitiveExtras {
    MeshFrameBinding olvex_geometry;
    bool operator==(const PrimitiveExtras&) const = default;
};
}  // namespace geometry

namespace texture_animation {
struct Description {
    std::uint32_t version = 0;
    std::string image_name;
    std::int16_t delay_ms = 0;
    std::vector<std::uint64_t> textures;  // scene texture per frame
    bool operator==(const Description&) const = default;
};
struct MaterialExtras {
    std::optional<Description> olvex_texture_animation;
    bool operator==(const MaterialExtras&) const = default;
};
}  // namespace texture_animation

namespace admission {
struct Polygon {
    std::optional<std::vector<std::uint64_t>> vertices;
    std::optional<std::array<float, 3>> normal;
    bool operator==(const Polygon&) const = default;
};
struct Model {
    std::uint32_t version = 0;
    std::uint32_t radius_fixed = 0;
    std::vector<Polygon> polygons;
    bool operator==(const Model&) const = default;
};
struct Extras {
    std::optional<Model> olvex_admission;
    bool operator==(const Extras&) const = default;
};
}  // namespace admission

namespace flat {
struct Description {
    std::uint32_t version = 0;
    std::optional<std::array<std::uint32_t, 2>> dimensions;
    std::optional<float> texture_scale;
    std::uint8_t flags = 0;
    std::uint16_t alpha = 0;
    bool operator==(const Description&) const = default;
};
struct Extras {
    std::optional<Description> olvex_flat;
    bool operator==(const Extras&) const = default;
};
}  // namespace flat

namespace lighting {
struct Inputs {
    std::uint32_t version = 0;
    std::vector<std::array<std::uint8_t, 2>> vertices;  // second byte: solid-colour flag
    std::int32_t radius_fixed = 0;
    std::optional<Rgb> solid_rgb;
    bool operator==(const Inputs&) const = default;
};
struct PaletteIndex {
    std::uint32_t version = 0;
    std::uint8_t index = 0;
    bool operator==(const PaletteIndex&) const = default;
};
struct Extras {
    Inputs olvex_lighting;
    std::optional<PaletteIndex> olvex_solid_palette;
    bool operator==(const Extras&) const = default;
};
// The same `olvex_lighting` member seen for its colour only.
struct Lighting {
    std::optional<Rgb> solid_rgb;
    bool operator==(const Lighting&) const = default;
};
struct Geometry {
    Lighting olvex_lighting;
    bool operator==(const Geometry&) const = default;
};
}  // namespace lighting

namespace texture {
struct Texture {
    std::uint32_t version = 0;
    Rgb chroma_key_rgb{};
    bool operator==(const Texture&) const = default;
};
struct Extras {
    Texture olvex_texture;
    bool operator==(const Extras&) const = default;
};
}  // namespace texture

namespace texcoords {
struct Coordinates {
    std::uint32_t version = 0;
    std::vector<std::array<float, 2>> pixels;  // texture pixels, one pair per vertex
    bool operator==(const Coordinates&) const = default;
};
struct Extras {
    Coordinates olvex_texcoords;
    bool operator==(const Extras&) const = default;
};
}  // namespace texcoords

// Each reads the whole extras text as its record; other members are passed over.
kelva_base::json::Result<geometry::PrimitiveExtras> read_primitive_extras(std::string_view text);
kelva_base::json::Result<texture_animation::MaterialExtras> read_material_extras(std::string_view text);
kelva_base::json::Result<admission::Extras> read_admission_extras(std::string_view text);
kelva_base::json::Result<flat::Extras> read_flat_extras(std::string_view text);
kelva_base::json::Result<lighting::Extras> read_lighting_extras(std::string_view text);
kelva_base::json::Result<lighting::Geometry> read_geometry_extras(std::string_view text);
kelva_base::json::Result<texture::Extras> read_texture_extras(std::string_view text);
kelva_base::json::Result<texcoords::Extras> read_texcoord_extras(std::string_view text);

}  // namespace olvex::gltf::extras
