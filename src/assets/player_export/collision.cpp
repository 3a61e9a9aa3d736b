#include "assets/player_export/collision.hpp"

#include <fmt/core.h>

#include <cmath>

namespace kelva_assets::player_export {

using kelva_base::Error;
using kelva_base::Status;

namespace {

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
// Zero of either sign counts as not negative.
bool not_negative(float v) { return v >= 0.0f; }

}  // namespace

Status check_collision_geometry(const CollisionGeometry& g) {
    const std::size_t face_count = g.faces.size();
    if (!std::isfinite(g.radius) || !not_negative(g.radius)) return Error("invalid radius");
    if (g.normals.size() != face_count) return Error("face/normal count mismatch");
    if (g.textures && g.textures->size() != face_count) return Error("face/texture count mismatch");
    for (const Vec3& v : g.vertices)
        if (!finite(v)) return Error("nonfinite vertex");
    for (std::size_t n = 0; n < g.subobjects.size(); ++n) {
        const auto& s = g.subobjects[n];
        bool ok = finite(s.center) && std::isfinite(s.radius) && not_negative(s.radius) && (!s.extents || finite(*s.extents));
        for (std::uint32_t f : s.faces) ok = ok && f < face_count;
        if (!ok) return Error(fmt::format("subobject {}: invalid bounds or face reference", n));
    }
    for (std::size_t i = 0; i < face_count; ++i) {
        const auto& face = g.faces[i];
        const std::string too_few = fmt::format("face {}: collision face: expected at least three finite vertices", i);
        if (face.empty()) return Error(too_few);
        for (std::uint32_t v : face)
            if (v >= g.vertices.size()) return Error(fmt::format("face {}: vertex {} outside model", i, v));
        if (face.size() < 3) return Error(too_few);
        const Vec3& n = g.normals[i];
        if (!finite(n) || (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f))
            return Error(fmt::format("face {}: collision face: expected a finite nonzero normal", i));
    }
    return {};
}

Status check_model_visibility(const ModelVisibility& tree) {
    const std::size_t count = tree.nodes.size();
    if (count == 0) return {};
    if (tree.half_extent == 0) return Error("model visibility has zero root extent");
    // Depth-first from every node; `on_path` marks the nodes of the current path.
    // A node finished once is sound from there on, so each is walked at most once.
    enum : std::uint8_t { Unseen, OnPath, Done };
    std::vector<std::uint8_t> state(count, Unseen);
    struct Frame {
        std::size_t node;
        std::size_t next_child;
    };
    std::vector<Frame> stack;
    for (std::size_t root = 0; root < count; ++root) {
        if (state[root] != Unseen) continue;
        stack.push_back({root, 0});
        state[root] = OnPath;
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next_child == 8) {
                state[top.node] = Done;
                stack.pop_back();
                continue;
            }
            const auto child = tree.nodes[top.node].children[top.next_child++];
            if (!child) continue;
            if (*child >= count) return Error(fmt::format("model visibility node {} outside tree", *child));
            if (state[*child] == OnPath) return Error(fmt::format("model visibility node {} forms a cycle", *child));
            if (state[*child] == Done) continue;
            state[*child] = OnPath;
            stack.push_back({*child, 0});
        }
    }
    return {};
}

Status check_actor_models(const ActorCollisionModels& a) {
    for (const auto& [name, geometry] : a.models)
        if (auto s = check_collision_geometry(geometry); !s) return std::move(s).error().context(fmt::format("live model {}", name));
    for (const auto& [i, name] : a.instances) {
        if (i >= a.object_count) return Error(fmt::format("live model MPOB {}: outside object table", i));
        if (a.unsupported.count(i)) return Error(fmt::format("live model MPOB {}: both supported and unsupported", i));
        if (!a.models.count(name)) return Error(fmt::format("live model MPOB {}: missing geometry {}", i, name));
        if (!a.collision_flags.count(i))
            return Error(fmt::format("live model MPOB {}: collision metadata absent; re-export", i));
    }
    for (const auto& [i, flags] : a.collision_flags) {
        if (i >= a.object_count) return Error(fmt::format("live collision metadata MPOB {}: outside object table", i));
        if (a.unsupported.count(i)) return Error(fmt::format("live collision metadata MPOB {}: unsupported actor", i));
    }
    for (const auto& [i, reason] : a.unsupported)
        if (i >= a.object_count) return Error(fmt::format("unsupported live model MPOB {}: outside object table", i));
    for (const auto& [j, name] : a.transients) {
        if (!a.models.count(name)) return Error(fmt::format("rope {} terminal model: missing geometry {}", j, name));
        if (a.transient_unsupported.count(j))
            return Error(fmt::format("rope {} terminal model: both supported and unsupported", j));
    }
    return {};
}

Status check_collision_scene(const CollisionScene& scene) {
    if (scene.sphere_object_scale && *scene.sphere_object_scale < 1)
        return Error("collision sphere_object_scale must be effective positive scale");
    if (scene.model_visibility) KELVA_TRY(check_model_visibility(*scene.model_visibility));
    if (scene.actor_models) KELVA_TRY(check_actor_models(*scene.actor_models));
    for (const auto& [name, model] : scene.models) {
        if (scene.unsupported.count(name)) return Error(fmt::format("model {}: both supported and unsupported", name));
        if (auto s = check_collision_geometry(model); !s) return std::move(s).error().context(fmt::format("model {}", name));
    }
    for (const auto& p : scene.placements)
        if (!scene.models.count(p.model) && !scene.unsupported.count(p.model))
            return Error(fmt::format("placement {}: missing model {}", p.id, p.model));
    return {};
}

}  // namespace kelva_assets::player_export
