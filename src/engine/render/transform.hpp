#pragma once
// Local and world transforms, and their propagation down the entity hierarchy.
#include "engine/ecs/world.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace kelva_engine::render {

struct Transform {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // w, x, y, z
    glm::vec3 scale{1.0f};
    bool operator==(const Transform&) const = default;
};

// An affine map: three basis columns and a translation.
struct GlobalTransform {
    glm::mat3 basis{1.0f};
    glm::vec3 translation{0.0f};
    bool operator==(const GlobalTransform&) const = default;

    static GlobalTransform from(const Transform& t);
    GlobalTransform operator*(const GlobalTransform& child) const;
    glm::vec3 apply(const glm::vec3& p) const { return basis * p + translation; }
    glm::mat4 matrix() const;
};

// Gives every entity with a Transform its world transform: roots take their own, children their
// parent's composed with their own. Entities under a parent without a Transform keep theirs.
// Values are written only when they differ, so unchanged entities stay unmarked.
void propagate_transforms(World& world);

}  // namespace kelva_engine::render
