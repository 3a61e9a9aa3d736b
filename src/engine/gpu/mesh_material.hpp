#pragma once
// Drawable meshes and their materials in the main world, and the per-material bookkeeping of
// which entities need their pipelines specialised again:
//
//   - the engine marks an entity's Mesh3d changed when its mesh asset changed;
//   - each material kind M marks it changed when its MeshMaterial3d<M> or the material asset did
//     (after the engine's marking), so that the mesh counts as changed;
//   - then M's check lists, in EntitiesNeedingSpecialization<M>, every entity carrying M whose
//     mesh or material (handle or asset) changed this frame, and those that lost M.
#include "engine/assets/changes.hpp"
#include "engine/assets/mesh.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/schedule.hpp"
#include "engine/ecs/system.hpp"
#include "engine/gpu/standard_material.hpp"

#include <fmt/core.h>

#include <unordered_set>
#include <vector>

namespace kelva_engine::gpu {

// Main-world components of drawable meshes.
struct Mesh3d {
    assets::Handle<assets::Mesh> mesh;
};
template <class M>
struct MeshMaterial3d {
    assets::Handle<M> material;
};
using StandardMaterial3d = MeshMaterial3d<StandardMaterial>;

// Post-update: the engine's marking of meshes changed when their mesh assets change, and the
// material kinds' marking when their materials change (after it).
inline SystemSet mark_meshes_changed_set() { return SystemSet("kelva_engine::gpu::MarkMeshesChanged"); }
inline SystemSet mark_meshes_changed_by_materials_set() {
    return SystemSet("kelva_engine::gpu::MarkMeshesChangedByMaterials");
}

// The assets of T added or modified in the batch published this frame (empty in a frame without).
template <class T>
std::unordered_set<assets::AssetId, assets::AssetIdHash> changed_assets(const assets::AssetChanges<T>& changes,
                                                                        uint64_t& seen) {
    std::unordered_set<assets::AssetId, assets::AssetIdHash> out;
    if (const auto* events = changes.unread(seen))
        for (const assets::AssetEvent& e : *events)
            if (e.kind == assets::AssetEventKind::Added || e.kind == assets::AssetEventKind::Modified) out.insert(e.id);
    return out;
}

void mark_meshes_changed(Query<Mut<Mesh3d>> meshes, Res<assets::AssetChanges<assets::Mesh>> changes, Local<uint64_t> seen);

template <class M>
void mark_meshes_changed_by_material(Query<Entity, Mut<Mesh3d>, const MeshMaterial3d<M>&> meshes,
                                     Query<Entity, Changed<MeshMaterial3d<M>>> changed_handles,
                                     Res<assets::AssetChanges<M>> changes, Local<uint64_t> seen) {
    auto assets = changed_assets(*changes, *seen);
    std::unordered_set<Entity> handles;
    changed_handles.each([&](Entity e) { handles.insert(e); });
    if (assets.empty() && handles.empty()) return;
    meshes.each([&](Entity e, Mut<Mesh3d> mesh, const MeshMaterial3d<M>& material) {
        if (handles.count(e) || assets.count(material.material.id())) mesh.set_changed();
    });
}

// Main world, rewritten each frame by M's check.
template <class M>
struct EntitiesNeedingSpecialization {
    std::vector<Entity> entities;  // carrying M, mesh or material changed
    std::vector<Entity> removed;   // no longer carrying M (or despawned)
};

template <class M>
void check_entities_needing_specialization(
    Query<Entity, const Mesh3d&, const MeshMaterial3d<M>&> all,
    Query<Entity, With<MeshMaterial3d<M>>, Or<Changed<Mesh3d>, Changed<MeshMaterial3d<M>>>> changed_handles,
    Res<assets::AssetChanges<assets::Mesh>> mesh_changes, Res<assets::AssetChanges<M>> material_changes,
    RemovedComponents<MeshMaterial3d<M>> lost, ResMut<EntitiesNeedingSpecialization<M>> out,
    Local<std::pair<uint64_t, uint64_t>> seen) {
    auto meshes = changed_assets(*mesh_changes, seen->first);
    auto materials = changed_assets(*material_changes, seen->second);
    std::vector<Entity> entities;
    std::unordered_set<Entity> listed;
    changed_handles.each([&](Entity e) {
        if (listed.insert(e).second) entities.push_back(e);
    });
    if (!meshes.empty() || !materials.empty())
        all.each([&](Entity e, const Mesh3d& mesh, const MeshMaterial3d<M>& material) {
            if ((meshes.count(mesh.mesh.id()) || materials.count(material.material.id())) && listed.insert(e).second)
                entities.push_back(e);
        });
    std::vector<Entity> removed;
    for (Entity e : lost.read())
        if (!all.contains(e)) removed.push_back(e);  // not put back since
    if (entities.empty() && removed.empty() && out->entities.empty() && out->removed.empty()) return;
    out->entities = std::move(entities);
    out->removed = std::move(removed);
}

}  // namespace kelva_engine::gpu
