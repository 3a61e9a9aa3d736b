// labels: engine
#include "engine/ecs.hpp"

#include <gtest/gtest.h>

using namespace kelva_engine;

namespace {

struct Pos {
    int x = 0;
};
struct Vel {
    int x = 0;
};
struct Tag {};

TEST(Entity, PrintsIndexAndGenerationAndPlaceholder) {
    EXPECT_EQ(Entity(12, 3).to_string(), "12v3");
    EXPECT_EQ(Entity::PLACEHOLDER.to_string(), "PLACEHOLDER");
    EXPECT_EQ(Entity::from_bits(Entity(7, 9).to_bits()), Entity(7, 9));
    EXPECT_EQ(Entity(7, 9).to_bits(), (std::uint64_t(9) << 32) | 7);
}

TEST(World, ReusedIndexGetsNewGenerationAndStaleIdIsDead) {
    World w;
    Entity a = w.spawn(Pos{1});
    ASSERT_TRUE(w.despawn(a));
    Entity b = w.spawn(Pos{2});
    EXPECT_EQ(a.index(), b.index());
    EXPECT_NE(a.generation(), b.generation());
    EXPECT_FALSE(w.alive(a));
    EXPECT_EQ(w.get<Pos>(a), nullptr);
    EXPECT_EQ(w.get<Pos>(b)->x, 2);
    EXPECT_FALSE(w.despawn(a));
    EXPECT_FALSE(w.insert(a, Vel{}).ok());
    EXPECT_EQ(w.insert(a, Vel{}).error().message(), "entity " + a.to_string() + " does not exist");
}

TEST(World, ComponentsInsertReplaceRemove) {
    World w;
    Entity e = w.spawn(Pos{1}, Tag{});
    EXPECT_TRUE(w.has<Tag>(e));
    ASSERT_TRUE(w.insert(e, Pos{5}).ok());
    EXPECT_EQ(w.get<Pos>(e)->x, 5);
    auto removed = w.remove<Pos>(e);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->x, 5);
    EXPECT_FALSE(w.has<Pos>(e));
    EXPECT_FALSE(w.remove<Pos>(e));
}

TEST(World, ResourcesAndInitOnlyWhenAbsent) {
    World w;
    EXPECT_FALSE(w.contains_resource<Pos>());
    w.insert_resource(Pos{3});
    w.init_resource<Pos>();
    EXPECT_EQ(w.get_resource<Pos>()->x, 3);
    EXPECT_EQ(w.remove_resource<Pos>()->x, 3);
    EXPECT_EQ(w.get_resource<Pos>(), nullptr);
    w.init_resource<Pos>();
    EXPECT_EQ(w.get_resource<Pos>()->x, 0);
}

TEST(Hierarchy, ChildrenKeepTheirPositionAndDespawnIsRecursive) {
    World w;
    Entity root = w.spawn(Name{"root"});
    Entity a = w.spawn(Name{"a"}), b = w.spawn(Name{"b"}), c = w.spawn(Name{"c"});
    ASSERT_TRUE(w.add_child(root, a).ok());
    ASSERT_TRUE(w.add_child(root, c).ok());
    ASSERT_TRUE(w.insert_child(root, 1, b).ok());
    EXPECT_EQ(w.children(root), (std::vector<Entity>{a, b, c}));
    Entity grandchild = w.spawn(Name{"b1"});
    ASSERT_TRUE(w.add_child(b, grandchild).ok());

    // Despawning a middle child takes its subtree and leaves the siblings in order.
    EXPECT_TRUE(w.despawn(b));
    EXPECT_FALSE(w.alive(grandchild));
    EXPECT_EQ(w.children(root), (std::vector<Entity>{a, c}));

    EXPECT_TRUE(w.despawn(root));
    EXPECT_FALSE(w.alive(a));
    EXPECT_FALSE(w.alive(c));
    EXPECT_EQ(w.entity_count(), 0u);
}

TEST(Hierarchy, RefusesCyclesAndSelfParenting) {
    World w;
    Entity a = w.spawn(), b = w.spawn();
    ASSERT_TRUE(w.add_child(a, b).ok());
    EXPECT_FALSE(w.add_child(b, a).ok());
    EXPECT_FALSE(w.add_child(a, a).ok());
    // Re-parenting moves the child.
    Entity c = w.spawn();
    ASSERT_TRUE(w.add_child(c, b).ok());
    EXPECT_TRUE(w.children(a).empty());
    EXPECT_EQ(w.parent(b), c);
}

TEST(Hierarchy, DeepChainDespawnsWithoutRecursion) {
    World w;
    // Built bottom-up so that each link is made under a fresh parent.
    Entity top = w.spawn();
    for (int i = 0; i < 200000; ++i) {
        Entity parent = w.spawn();
        ASSERT_TRUE(w.add_child(parent, top).ok());
        top = parent;
    }
    EXPECT_TRUE(w.despawn(top));
    EXPECT_EQ(w.entity_count(), 0u);
}

}  // namespace
