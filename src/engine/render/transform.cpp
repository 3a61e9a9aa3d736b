#include "engine/render/transform.hpp"

#include <unordered_set>

namespace kelva_engine::render {

GlobalTransform GlobalTransform::from(const Transform& t) {
    glm::mat3 r = glm::mat3_cast(t.rotation);
    return {glm::mat3(r[0] * t.scale.x, r[1] * t.scale.y, r[2] * t.scale.z), t.translation};
}

GlobalTransform GlobalTransform::operator*(const GlobalTransform& c) const {
    return {basis * c.basis, basis * c.translation + translation};
}

glm::mat4 GlobalTransform::matrix() const {
    glm::mat4 m(basis);
    m[3] = glm::vec4(translation, 1.0f);
    return m;
}

namespace {
void store(World& world, Entity e, const GlobalTransform& g) {
    const GlobalTransform* current = world.get<GlobalTransform>(e);
    if (!current)
        (void)world.insert(e, GlobalTransform(g));
    else if (!(*current == g))
        *world.get_mut<GlobalTransform>(e) = g;
}
}  // namespace

void propagate_transforms(World& world) {
    std::vector<Entity> roots;
    world.for_each_entity([&](Entity e) {
        if (world.has<Transform>(e) && !world.has<ChildOf>(e)) roots.push_back(e);
    });
    // Depth first with an explicit stack; a visited set guards against a malformed cycle.
    std::unordered_set<uint64_t> visited;
    std::vector<std::pair<Entity, GlobalTransform>> stack;
    for (Entity root : roots) stack.emplace_back(root, GlobalTransform::from(*world.get<Transform>(root)));
    while (!stack.empty()) {
        auto [e, g] = stack.back();
        stack.pop_back();
        if (!visited.insert(e.to_bits()).second) continue;
        store(world, e, g);
        for (Entity child : world.children(e))
            if (const Transform* t = world.get<Transform>(child)) stack.emplace_back(child, g * GlobalTransform::from(*t));
    }
}

}  // namespace kelva_engine::render
