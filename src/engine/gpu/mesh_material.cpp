#include "engine/gpu/mesh_material.hpp"

namespace kelva_engine::gpu {

void mark_meshes_changed(Query<Mut<Mesh3d>> meshes, Res<assets::AssetChanges<assets::Mesh>> changes, Local<uint64_t> seen) {
    auto changed = changed_assets(*changes, *seen);
    if (changed.empty()) return;
    meshes.each([&](Mut<Mesh3d> mesh) {
        if (changed.count(mesh.bypass_change_detection().mesh.id())) mesh.set_changed();
    });
}

}  // namespace kelva_engine::gpu
