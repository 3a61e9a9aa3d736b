#include "render/fog/specialize.hpp"

#include <algorithm>

namespace kelva_render::fog {

using kelva_base::Status;
using kelva_engine::assets::MeshVertexBufferLayout;
using kelva_engine::gpu::CompareOp;
using kelva_engine::gpu::PipelineDesc;

namespace {

bool has_define(const std::vector<std::string>& defines, std::string_view name) {
    return std::find(defines.begin(), defines.end(), name) != defines.end();
}

void add_define(PipelineDesc& desc, const char* name) {
    desc.vertex.defines.push_back(name);
    if (desc.fragment) desc.fragment->defines.push_back(name);
}

// A pipeline that must leave no trace: no depth writes, a test that never passes.
void shut_out(PipelineDesc& desc) {
    if (desc.depth) *desc.depth = {false, CompareOp::Never};
}

Status append_prepared(PipelineDesc& desc, const MeshVertexBufferLayout& layout, bool model) {
    if (desc.buffers.empty()) desc.buffers.push_back({layout.stride, {}});
    std::vector<kelva_engine::gpu::VertexAttribute> added;
    for (const PreparedAttribute& p : prepared_attributes) {
        int location = model ? p.model_location : p.terrain_location;
        if (location < 0) continue;
        const auto* entry = layout.find(p.attribute.id);
        if (!entry) return kelva_engine::assets::missing_attribute_error(p.attribute);
        added.push_back({uint32_t(location), kelva_engine::gpu::vertex_format(p.attribute.format), entry->offset});
    }
    auto& attrs = desc.buffers.front().attributes;
    attrs.insert(attrs.end(), added.begin(), added.end());
    return {};
}

}  // namespace

Status specialize_model(PipelineDesc& desc, const MeshVertexBufferLayout& layout, const ModelKey& key) {
    if (has_define(desc.vertex.defines, prepass_define)) {
        if (key.depth_override || (key.keyed && !has_define(desc.vertex.defines, normal_prepass_define)))
            shut_out(desc);
        return {};
    }
    if (key.modern_lighting) add_define(desc, "MODERN_LIGHTING");
    if (layout.contains(attribute_model_projected.id)) {
        add_define(desc, "PREPARED_MODEL");
        KELVA_TRY(append_prepared(desc, layout, true));
    }
    if (key.depth_override && desc.depth) {
        desc.depth->write = key.depth_write;
        desc.depth->compare = key.depth_always ? CompareOp::Always : CompareOp::Greater;
    }
    return {};
}

Status specialize_terrain(PipelineDesc& desc, const MeshVertexBufferLayout& layout, const TerrainKey& key) {
    if (has_define(desc.vertex.defines, prepass_define)) return {};
    if (key.modern_lighting) add_define(desc, "MODERN_LIGHTING");
    if (layout.contains(attribute_terrain_projected.id)) {
        add_define(desc, "PREPARED_TERRAIN");
        KELVA_TRY(append_prepared(desc, layout, false));
    }
    return {};
}

}  // namespace kelva_render::fog
