// labels: engine
// Entity observers: attached to one entity, run by an event triggered on it, gone with it.
#include "engine/ecs.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelva_engine;

namespace {

struct Ping {
    int value = 0;
};
struct Other {};
struct Seen {
    std::vector<std::string> calls;
};
struct Bonus {
    int value = 0;
};

// Records "tag:value@entity" in the world's Seen.
auto recorder(std::string tag) {
    return [tag](On<Ping> ping, ResMut<Seen> seen) {
        seen->calls.push_back(tag + ":" + std::to_string(ping->value) + "@" + ping.entity().to_string());
    };
}

std::string at(const std::string& tag, int value, Entity e) { return tag + ":" + std::to_string(value) + "@" + e.to_string(); }

TEST(Observers, RunOnceEachInAttachOrderOnTheirOwnTargetOnly) {
    World w;
    w.init_resource<Seen>();
    Entity parent = w.spawn();
    Entity a = w.spawn();
    Entity b = w.spawn();
    ASSERT_TRUE(w.add_child(parent, a).ok());
    ASSERT_TRUE(observe(w, parent, "parent", recorder("parent")).ok());
    ASSERT_TRUE(observe(w, a, "a1", recorder("a1")).ok());
    ASSERT_TRUE(observe(w, b, "b", recorder("b")).ok());
    ASSERT_TRUE(observe(w, a, "a2", recorder("a2")).ok());
    ASSERT_TRUE(observe(w, a, "other", [](On<Other>, ResMut<Seen> seen) { seen->calls.push_back("other"); }).ok());

    trigger(w, a, Ping{1});
    // Not the sibling's, not the parent's (events stay on their target), not another event's.
    EXPECT_EQ(w.resource<Seen>().calls, (std::vector<std::string>{at("a1", 1, a), at("a2", 1, a)}));

    w.resource<Seen>().calls.clear();
    trigger(w, b, Ping{2});
    trigger(w, a, Other{});
    trigger(w, w.spawn(), Ping{3});  // nobody observes it
    EXPECT_EQ(w.resource<Seen>().calls, (std::vector<std::string>{at("b", 2, b), "other"}));
}

TEST(Observers, GoWithTheirTargetAndNeverRunAfterIt) {
    World w;
    w.init_resource<Seen>();
    Entity parent = w.spawn();
    Entity a = w.spawn();
    ASSERT_TRUE(w.add_child(parent, a).ok());
    auto on_a = observe(w, a, "a", recorder("a"));
    auto on_parent = observe(w, parent, "parent", recorder("parent"));
    ASSERT_TRUE(on_a.ok() && on_parent.ok());
    const std::size_t before = w.entity_count();

    ASSERT_TRUE(w.despawn(parent));  // takes the child, and both observers with them
    EXPECT_FALSE(w.alive(*on_a));
    EXPECT_FALSE(w.alive(*on_parent));
    EXPECT_EQ(w.entity_count(), before - 4);
    trigger(w, a, Ping{1});
    Entity reused = w.spawn();  // may take a's slot, with a new generation
    trigger(w, reused, Ping{2});
    EXPECT_TRUE(w.resource<Seen>().calls.empty());

    // Attaching to a dead entity is refused, and leaves nothing behind.
    auto late = observe(w, a, "late", recorder("late"));
    ASSERT_FALSE(late.ok());
    EXPECT_NE(late.error().message().find("does not exist"), std::string::npos) << late.error().message();
    EXPECT_EQ(w.entity_count(), before - 3);
}

TEST(Observers, DespawningAnObserverDetachesItAlone) {
    World w;
    w.init_resource<Seen>();
    Entity a = w.spawn();
    auto first = observe(w, a, "first", recorder("first"));
    auto second = observe(w, a, "second", recorder("second"));
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_TRUE(w.despawn(*first));
    EXPECT_TRUE(w.alive(a));
    EXPECT_EQ(w.get<ObservedBy>(a)->observers, std::vector<Entity>{*second});
    trigger(w, a, Ping{5});
    EXPECT_EQ(w.resource<Seen>().calls, std::vector<std::string>{at("second", 5, a)});
}

// An observer's commands are applied before the next observer runs; one that despawns the
// target stops the rest of the trigger, since they went with it.
TEST(Observers, CommandsApplyBetweenObserversAndDespawnStopsTheRest) {
    World w;
    w.init_resource<Seen>();
    Entity a = w.spawn();
    ASSERT_TRUE(observe(w, a, "grant", [](On<Ping> ping, Commands commands) {
                    commands.insert_resource(Bonus{ping->value * 10});
                }).ok());
    ASSERT_TRUE(observe(w, a, "read", [](On<Ping>, std::optional<Res<Bonus>> bonus, ResMut<Seen> seen) {
                    seen->calls.push_back(bonus ? "bonus " + std::to_string((*bonus)->value) : "no bonus");
                }).ok());
    ASSERT_TRUE(observe(w, a, "end", [](On<Ping> ping, Commands commands) { commands.entity(ping.entity()).despawn(); }).ok());
    ASSERT_TRUE(observe(w, a, "after", recorder("after")).ok());
    trigger(w, a, Ping{4});
    EXPECT_EQ(w.resource<Seen>().calls, std::vector<std::string>{"bonus 40"});
    EXPECT_FALSE(w.alive(a));
    EXPECT_EQ(w.entity_count(), 0u) << "the target and its four observers are gone";
}

// Attached through commands, as a system does; an observer missing a required resource is
// skipped with one warning, and a later trigger runs it once the resource exists.
TEST(Observers, AttachedByCommandsAndValidatedLikeSystems) {
    kelva_engine_test::LogCapture log;
    World w;
    std::vector<std::string> failures;
    w.set_command_error_handler([&](const kelva_base::Error& e, std::string_view) { failures.push_back(e.message()); });
    CommandQueue queue;
    Entity dead = w.spawn();
    ASSERT_TRUE(w.despawn(dead));
    Entity a;
    {
        Commands commands(w, queue);
        a = commands.spawn(Bonus{1}).observe("needs_seen", recorder("needs_seen")).id();
        commands.entity(dead).observe("too_late", recorder("too_late"));
    }
    queue.apply(w, "test");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("does not exist"), std::string::npos) << failures[0];
    ASSERT_NE(w.get<ObservedBy>(a), nullptr);

    trigger(w, a, Ping{1});
    trigger(w, a, Ping{2});
    EXPECT_EQ(log.at(kelva_engine::LogLevel::Warn).size(), 1u);
    w.init_resource<Seen>();
    trigger(w, a, Ping{3});
    EXPECT_EQ(w.resource<Seen>().calls, std::vector<std::string>{at("needs_seen", 3, a)});
}

}  // namespace
