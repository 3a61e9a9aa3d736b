#include "engine/assets/mesh.hpp"

#include <fmt/core.h>

#include <cstring>

namespace kelva_engine::assets {

using kelva_base::Error;

uint32_t vertex_format_size(VertexFormat format) {
    switch (format) {
    case VertexFormat::Float32x2: return 8;
    case VertexFormat::Float32x3: return 12;
    case VertexFormat::Float32x4:
    case VertexFormat::Sint32x4:
    case VertexFormat::Uint32x4: return 16;
    }
    return 16;
}

Error missing_attribute_error(const MeshVertexAttribute& attribute) {
    return Error(fmt::format("missing vertex attribute: {} ({})", attribute.name, attribute.id));
}

const MeshVertexBufferLayout::Entry* MeshVertexBufferLayout::find(uint32_t id) const {
    for (auto& e : attributes)
        if (e.attribute.id == id) return &e;
    return nullptr;
}

bool MeshVertexBufferLayout::contains(uint32_t id) const { return find(id) != nullptr; }

kelva_base::Status Mesh::insert_attribute(const MeshVertexAttribute& attribute, VertexAttributeValues values) {
    if (values.format != attribute.format)
        return Error(fmt::format("mesh attribute {} ({}) takes another element format", attribute.name, attribute.id));
    attributes_[attribute.id] = {attribute, std::move(values)};
    return {};
}

std::optional<std::pair<MeshVertexAttribute, VertexAttributeValues>> Mesh::remove_attribute(uint32_t id) {
    auto it = attributes_.find(id);
    if (it == attributes_.end()) return std::nullopt;
    auto out = std::move(it->second);
    attributes_.erase(it);
    return out;
}

const VertexAttributeValues* Mesh::attribute(uint32_t id) const {
    auto it = attributes_.find(id);
    return it == attributes_.end() ? nullptr : &it->second.second;
}

uint32_t Mesh::vertex_count() const {
    if (auto* p = attribute(attribute_position.id)) return p->count();
    return attributes_.empty() ? 0 : attributes_.begin()->second.second.count();
}

MeshVertexBufferLayout Mesh::layout() const {
    MeshVertexBufferLayout layout;
    for (auto& [id, entry] : attributes_) {
        layout.attributes.push_back({entry.first, layout.stride});
        layout.stride += vertex_format_size(entry.first.format);
    }
    return layout;
}

kelva_base::Result<std::vector<uint8_t>> Mesh::interleaved() const {
    MeshVertexBufferLayout l = layout();
    uint32_t count = vertex_count();
    std::vector<uint8_t> out(size_t(count) * l.stride);
    for (auto& e : l.attributes) {
        const VertexAttributeValues& v = *attribute(e.attribute.id);
        if (v.count() != count)
            return Error(fmt::format("mesh attribute {} has {} values for {} vertices", e.attribute.name, v.count(), count));
        uint32_t size = vertex_format_size(v.format);
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(out.data() + size_t(i) * l.stride + e.offset, v.bytes.data() + size_t(i) * size, size);
    }
    return out;
}

}  // namespace kelva_engine::assets
