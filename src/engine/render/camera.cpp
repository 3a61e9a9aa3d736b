#include "engine/render/camera.hpp"

#include <cmath>
#include <unordered_set>

namespace kelva_engine::render {

glm::mat4 PerspectiveProjection::matrix() const {
    float f = 1.0f / std::tan(fov_y * 0.5f);
    glm::mat4 m(0.0f);
    m[0][0] = f / aspect;
    m[1][1] = -f;  // Vulkan's y points down
    m[2][3] = -1.0f;
    m[3][2] = near;
    return m;
}

glm::mat4 OrthographicProjection::matrix() const {
    glm::mat4 m(1.0f);
    m[0][0] = 2.0f / (right - left);
    m[1][1] = -2.0f / (top - bottom);  // Vulkan's y points down
    m[2][2] = 1.0f / (far - near);
    m[3][0] = -(right + left) / (right - left);
    m[3][1] = (top + bottom) / (top - bottom);
    m[3][2] = far / (far - near);
    return m;
}

glm::mat4 projection_matrix(const Projection& p) {
    return std::visit([](const auto& v) { return v.matrix(); }, p);
}

Frustum Frustum::from_view_projection(const glm::mat4& m) {
    glm::mat4 t = glm::transpose(m);  // rows of m
    Frustum f;
    f.planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] - t[2], t[2]};
    for (auto& p : f.planes) {
        float len = glm::length(glm::vec3(p));
        if (len > 0) p /= len;
    }
    return f;
}

bool Frustum::intersects(const Aabb& aabb, const GlobalTransform& world) const {
    glm::vec3 center = world.apply(aabb.center);
    glm::mat3 abs_basis(glm::abs(world.basis[0]), glm::abs(world.basis[1]), glm::abs(world.basis[2]));
    glm::vec3 half = abs_basis * aabb.half_extents;
    for (const glm::vec4& p : planes) {
        glm::vec3 n(p);
        if (n == glm::vec3(0.0f)) continue;  // the missing far plane
        float r = glm::dot(glm::abs(n), half);
        if (glm::dot(n, center) + p.w < -r) return false;
    }
    return true;
}

void compute_visibility(World& world) {
    // Inherited visibility, parents first.
    std::vector<Entity> roots;
    world.for_each_entity([&](Entity e) {
        if (world.has<Visibility>(e) && !world.has<ChildOf>(e)) roots.push_back(e);
    });
    std::unordered_set<uint64_t> visited;
    std::vector<std::pair<Entity, bool>> stack;
    for (Entity r : roots) stack.emplace_back(r, true);
    while (!stack.empty()) {
        auto [e, parent_visible] = stack.back();
        stack.pop_back();
        if (!visited.insert(e.to_bits()).second) continue;
        const Visibility* v = world.get<Visibility>(e);
        if (!v) continue;
        bool visible = *v == Visibility::Visible || (*v == Visibility::Inherited && parent_visible);
        const InheritedVisibility* current = world.get<InheritedVisibility>(e);
        if (!current)
            (void)world.insert(e, InheritedVisibility{visible});
        else if (current->visible != visible)
            world.get_mut<InheritedVisibility>(e)->visible = visible;
        for (Entity c : world.children(e)) stack.emplace_back(c, visible);
    }

    // Per camera: entities on a shared layer whose bounds meet the frustum.
    std::vector<Entity> cameras, drawables;
    world.for_each_entity([&](Entity e) {
        if (world.has<Camera>(e) && world.has<GlobalTransform>(e) && world.has<Projection>(e))
            cameras.push_back(e);
        else if (world.has<GlobalTransform>(e) && world.has<InheritedVisibility>(e))
            drawables.push_back(e);
    });
    std::unordered_set<uint64_t> seen;
    for (Entity cam : cameras) {
        const GlobalTransform& view = *world.get<GlobalTransform>(cam);
        glm::mat4 vp = projection_matrix(*world.get<Projection>(cam)) * glm::inverse(view.matrix());
        Frustum frustum = Frustum::from_view_projection(vp);
        RenderLayers cam_layers = world.has<RenderLayers>(cam) ? *world.get<RenderLayers>(cam) : RenderLayers{};
        VisibleEntities visible;
        for (Entity e : drawables) {
            if (!world.get<InheritedVisibility>(e)->visible) continue;
            RenderLayers layers = world.has<RenderLayers>(e) ? *world.get<RenderLayers>(e) : RenderLayers{};
            if (!layers.intersects(cam_layers)) continue;
            // Without bounds an entity is never culled.
            const Aabb* bounds = world.get<Aabb>(e);
            if (bounds && !frustum.intersects(*bounds, *world.get<GlobalTransform>(e))) continue;
            visible.entities.push_back(e);
            seen.insert(e.to_bits());
        }
        (void)world.insert(cam, std::move(visible));
    }
    for (Entity e : drawables) {
        bool v = seen.count(e.to_bits()) != 0;
        const ViewVisibility* current = world.get<ViewVisibility>(e);
        if (!current || current->visible != v) (void)world.insert(e, ViewVisibility{v});
    }
}

}  // namespace kelva_engine::render
