#pragma once
// Cameras, their projection and targets, render layers and per-view visibility.
#include "engine/assets/store.hpp"
#include "engine/ecs/world.hpp"
#include "engine/render/transform.hpp"

#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace kelva_engine::render {

// The renderer's three visibility values; children inherit unless they say otherwise.
enum class Visibility : uint8_t { Inherited, Hidden, Visible };
struct InheritedVisibility {
    bool visible = true;
};
struct ViewVisibility {
    bool visible = false;
};

// A set of layers (0 to 63); an entity without one is on layer 0.
struct RenderLayers {
    uint64_t mask = 1;
    static RenderLayers layer(unsigned n) { return {uint64_t(1) << (n & 63)}; }
    RenderLayers with(unsigned n) const { return {mask | uint64_t(1) << (n & 63)}; }
    bool intersects(const RenderLayers& o) const { return (mask & o.mask) != 0; }
};

// Bounds in the entity's own space.
struct Aabb {
    glm::vec3 center{0.0f};
    glm::vec3 half_extents{0.0f};
};

struct ClearColor {
    std::array<float, 4> color{0.0f, 0.0f, 0.0f, 1.0f};
};

struct WindowTarget {};
struct ImageTarget {
    assets::AssetId image;
};
using CameraTarget = std::variant<WindowTarget, ImageTarget>;

// Default: the ClearColor resource; custom: its own colour.
struct ClearColorConfig {
    enum class Kind : uint8_t { Default, Custom } kind = Kind::Default;
    std::array<float, 4> color{};
};

struct Camera {
    int order = 0;
    bool is_active = true;
    CameraTarget target = WindowTarget{};
    ClearColorConfig clear_color;
};

// Perspective with reversed depth and no far plane: depth 1 at `near`, towards 0 far away.
struct PerspectiveProjection {
    float fov_y = 0.785398163f;
    float aspect = 1.0f;
    float near = 0.1f;
    glm::mat4 matrix() const;
};

// Orthographic with reversed depth: 1 at `near`, 0 at `far`, looking down -z; y up.
struct OrthographicProjection {
    float left = -1.0f, right = 1.0f, bottom = -1.0f, top = 1.0f;
    float near = 0.0f, far = 1000.0f;
    glm::mat4 matrix() const;
};

using Projection = std::variant<PerspectiveProjection, OrthographicProjection>;
glm::mat4 projection_matrix(const Projection& projection);

// Six planes (x, y, z: normal pointing inwards, w: offset) from a view-projection.
struct Frustum {
    std::array<glm::vec4, 6> planes{};
    static Frustum from_view_projection(const glm::mat4& view_projection);
    bool intersects(const Aabb& aabb, const GlobalTransform& world) const;
};

// The entities a camera sees this frame, in a stable order.
struct VisibleEntities {
    std::vector<Entity> entities;
};

// Inherited visibility down the hierarchy, then per camera: layers and frustum.
void compute_visibility(World& world);

}  // namespace kelva_engine::render
