// labels: engine render
#include "engine/render/camera.hpp"
#include "engine/render/transform.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

namespace {

using namespace kelva_engine;
using namespace kelva_engine::render;

bool near(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) < 1e-5f; }

TEST(TransformPropagation, ChildrenComposeWithTheirParents) {
    World world;
    Transform parent_t;
    parent_t.translation = {10, 0, 0};
    parent_t.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    parent_t.scale = {2, 2, 2};
    Entity parent = world.spawn(parent_t);
    Transform child_t;
    child_t.translation = {1, 0, 0};
    Entity child = world.spawn(child_t);
    Entity grandchild = world.spawn(Transform{{0, 0, 3}});
    Entity orphan_of_untransformed = world.spawn(Transform{{5, 5, 5}});
    Entity plain = world.spawn(Name{"no transform"});
    ASSERT_TRUE(world.add_child(parent, child).ok());
    ASSERT_TRUE(world.add_child(child, grandchild).ok());
    ASSERT_TRUE(world.add_child(plain, orphan_of_untransformed).ok());

    propagate_transforms(world);
    // Rotated a quarter turn about z and scaled by 2: the child's x becomes world y.
    EXPECT_TRUE(near(world.get<GlobalTransform>(child)->translation, {10, 2, 0}));
    EXPECT_TRUE(near(world.get<GlobalTransform>(grandchild)->translation, {10, 2, 6}));
    EXPECT_EQ(world.get<GlobalTransform>(orphan_of_untransformed), nullptr) << "its parent has no transform";

    // Moving the parent moves the subtree on the next run.
    world.get_mut<Transform>(parent)->translation = {0, 0, 0};
    propagate_transforms(world);
    EXPECT_TRUE(near(world.get<GlobalTransform>(grandchild)->translation, {0, 2, 6}));
}

TEST(Visibility, InheritedDownTheHierarchy) {
    World world;
    Entity root = world.spawn(Visibility::Hidden);
    Entity inherits = world.spawn(Visibility::Inherited);
    Entity forced = world.spawn(Visibility::Visible);
    Entity below_forced = world.spawn(Visibility::Inherited);
    ASSERT_TRUE(world.add_child(root, inherits).ok());
    ASSERT_TRUE(world.add_child(root, forced).ok());
    ASSERT_TRUE(world.add_child(forced, below_forced).ok());
    compute_visibility(world);
    EXPECT_FALSE(world.get<InheritedVisibility>(root)->visible);
    EXPECT_FALSE(world.get<InheritedVisibility>(inherits)->visible);
    EXPECT_TRUE(world.get<InheritedVisibility>(forced)->visible);
    EXPECT_TRUE(world.get<InheritedVisibility>(below_forced)->visible);
}

TEST(Visibility, CamerasSeeTheirLayersInsideTheFrustum) {
    World world;
    auto drawable = [&](glm::vec3 at, std::optional<RenderLayers> layers = std::nullopt) {
        Entity e = world.spawn(Transform{at}, Visibility::Inherited, Aabb{{0, 0, 0}, {0.5f, 0.5f, 0.5f}});
        if (layers) (void)world.insert(e, *layers);
        return e;
    };
    Entity ahead = drawable({0, 0, -10});
    Entity behind = drawable({0, 0, 10});
    Entity aside = drawable({100, 0, -10});
    Entity edge = drawable({4.3f, 0, -10});  // its box reaches into the view
    Entity other_layer = drawable({0, 0, -5}, RenderLayers::layer(3));
    Entity both_layers = drawable({0, 1, -5}, RenderLayers::layer(3).with(0));
    Entity hidden = drawable({0, -1, -5});
    Entity unbounded = world.spawn(Transform{{0, 0, 50}}, Visibility::Inherited);  // behind, but never culled
    (void)world.insert(hidden, Visibility::Hidden);
    Entity camera = world.spawn(Transform{}, Camera{}, Projection(PerspectiveProjection{glm::radians(45.0f), 1.0f, 0.1f}));
    propagate_transforms(world);
    compute_visibility(world);
    std::vector<Entity> seen = world.get<VisibleEntities>(camera)->entities;
    auto sees = [&](Entity e) { return std::find(seen.begin(), seen.end(), e) != seen.end(); };
    EXPECT_TRUE(sees(ahead));
    EXPECT_FALSE(sees(behind));
    EXPECT_FALSE(sees(aside));
    EXPECT_TRUE(sees(edge));
    EXPECT_FALSE(sees(other_layer)) << "an entity without layers is on layer 0 only; so is the camera";
    EXPECT_TRUE(sees(both_layers));
    EXPECT_FALSE(sees(hidden));
    EXPECT_TRUE(sees(unbounded));
    EXPECT_TRUE(world.get<ViewVisibility>(ahead)->visible);
    EXPECT_FALSE(world.get<ViewVisibility>(behind)->visible);
}

TEST(Projection, ReversedDepthIsOneAtNearAndFallsWithDistance) {
    PerspectiveProjection p{glm::radians(90.0f), 2.0f, 0.5f};
    auto depth = [&](float z) {
        glm::vec4 c = p.matrix() * glm::vec4(0, 0, z, 1);
        return c.z / c.w;
    };
    EXPECT_FLOAT_EQ(depth(-0.5f), 1.0f);
    EXPECT_FLOAT_EQ(depth(-1.0f), 0.5f);
    EXPECT_GT(depth(-10.0f), depth(-100.0f));
    EXPECT_GT(depth(-1e6f), 0.0f);
}

TEST(Projection, OrthographicMapsItsBoxOntoClipSpace) {
    OrthographicProjection p{0, 32, 0, 32, 0, 100};
    auto clip = [&](glm::vec3 v) { return glm::vec3(p.matrix() * glm::vec4(v, 1)); };
    EXPECT_TRUE(near(clip({0, 32, 0}), {-1, -1, 1})) << "top left, nearest";
    EXPECT_TRUE(near(clip({32, 0, -100}), {1, 1, 0})) << "bottom right, farthest";
    EXPECT_TRUE(near(clip({16, 16, -50}), {0, 0, 0.5f}));
}

}  // namespace
