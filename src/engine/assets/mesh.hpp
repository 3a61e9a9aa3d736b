#pragma once
// Mesh assets: vertex attributes addressed by an integer id with a declared element format,
// which can be taken out with their storage and put back, and optional index data.
#include "base/error.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace kelva_engine::assets {

enum class VertexFormat : uint8_t { Float32x2, Float32x3, Float32x4, Sint32x4, Uint32x4 };
uint32_t vertex_format_size(VertexFormat format);

struct MeshVertexAttribute {
    std::string_view name;
    uint32_t id = 0;
    VertexFormat format = VertexFormat::Float32x3;
    bool operator==(const MeshVertexAttribute&) const = default;
};

// The engine's own attributes.
inline constexpr MeshVertexAttribute attribute_position{"Vertex_Position", 0, VertexFormat::Float32x3};
inline constexpr MeshVertexAttribute attribute_normal{"Vertex_Normal", 1, VertexFormat::Float32x3};
inline constexpr MeshVertexAttribute attribute_uv_0{"Vertex_Uv", 2, VertexFormat::Float32x2};
inline constexpr MeshVertexAttribute attribute_uv_1{"Vertex_Uv_1", 3, VertexFormat::Float32x2};
inline constexpr MeshVertexAttribute attribute_tangent{"Vertex_Tangent", 4, VertexFormat::Float32x4};
inline constexpr MeshVertexAttribute attribute_color{"Vertex_Color", 5, VertexFormat::Float32x4};

// Raw little-endian element bytes of one attribute: count × vertex_format_size(format).
struct VertexAttributeValues {
    VertexFormat format = VertexFormat::Float32x3;
    std::vector<uint8_t> bytes;
    uint32_t count() const { return uint32_t(bytes.size() / vertex_format_size(format)); }
};

// Where each attribute sits in the interleaved vertex (attributes in ascending id order).
struct MeshVertexBufferLayout {
    struct Entry {
        MeshVertexAttribute attribute;
        uint32_t offset = 0;
    };
    std::vector<Entry> attributes;
    uint32_t stride = 0;

    bool contains(uint32_t id) const;
    const Entry* find(uint32_t id) const;
};

// The error a pipeline specialisation gives for a mesh without an attribute it needs.
kelva_base::Error missing_attribute_error(const MeshVertexAttribute& attribute);

class Mesh {
public:
    // Fails when the values' format is not the attribute's declared one.
    kelva_base::Status insert_attribute(const MeshVertexAttribute& attribute, VertexAttributeValues values);
    std::optional<std::pair<MeshVertexAttribute, VertexAttributeValues>> remove_attribute(uint32_t id);
    bool contains_attribute(uint32_t id) const { return attributes_.count(id) != 0; }
    const VertexAttributeValues* attribute(uint32_t id) const;

    void set_indices(std::vector<uint32_t> indices) { indices_ = std::move(indices); }
    const std::optional<std::vector<uint32_t>>& indices() const { return indices_; }
    std::optional<std::vector<uint32_t>> remove_indices() { return std::exchange(indices_, std::nullopt); }

    uint32_t vertex_count() const;
    MeshVertexBufferLayout layout() const;
    // All attributes interleaved per the layout; fails when attribute lengths differ.
    kelva_base::Result<std::vector<uint8_t>> interleaved() const;

private:
    std::map<uint32_t, std::pair<MeshVertexAttribute, VertexAttributeValues>> attributes_;
    std::optional<std::vector<uint32_t>> indices_;
};

}  // namespace kelva_engine::assets
