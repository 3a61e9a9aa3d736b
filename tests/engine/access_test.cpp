// labels: engine
#include "engine/ecs.hpp"
#include "test_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace kelva_engine;
using kelva_engine_test::LogCapture;
using kelva_engine_test::Panic;
using ::testing::HasSubstr;

namespace {

struct Pos {
    int x = 0;
};
struct Vel {
    int x = 0;
};
struct Frozen {};
struct Score {
    int value = 0;
};
struct Hit {};

// The panic message of the first frame, or "" when there was none.
std::string first_frame_panic(App& app) {
    try {
        app.update();
    } catch (const Panic& p) {
        return p.what();
    }
    return "";
}

TEST(Access, RefusedParameterCombinationsNameTheSystem) {
    struct Row {
        const char* what;
        std::function<void(App&)> add;
        std::string message;
    };
    const std::string beside = ": beside World& a system may take only Local and In";
    const std::vector<Row> rows{
        {"World& and ResMut",
         [](App& a) { a.add_systems(Update, system("t::res_mut", [](World&, ResMut<Score>) {})); },
         "system t::res_mut takes World& and kelva_engine::ResMut<{anonymous}::Score>" + beside},
        {"World& and Res", [](App& a) { a.add_systems(Update, system("t::res", [](Res<Score>, World&) {})); },
         "system t::res takes World& and kelva_engine::Res<{anonymous}::Score>" + beside},
        {"World& and Query",
         [](App& a) { a.add_systems(Update, system("t::query", [](World&, Query<const Pos&>) {})); },
         "system t::query takes World& and kelva_engine::Query<const {anonymous}::Pos&>" + beside},
        {"World& and Commands",
         [](App& a) { a.add_systems(Update, system("t::commands", [](World&, Commands) {})); },
         "system t::commands takes World& and kelva_engine::Commands" + beside},
        {"World& and MessageWriter",
         [](App& a) { a.add_systems(Update, system("t::writer", [](World&, Local<int>, MessageWriter<Hit>) {})); },
         "system t::writer takes World& and kelva_engine::MessageWriter<{anonymous}::Hit>" + beside},
        {"write beside read in two queries",
         [](App& a) { a.add_systems(Update, system("t::wr", [](Query<Mut<Pos>>, Query<const Pos&>) {})); },
         "system t::wr has conflicting access to component {anonymous}::Pos"},
        {"read beside write in two queries",
         [](App& a) { a.add_systems(Update, system("t::rw", [](Query<Entity, const Pos*>, Query<std::optional<Mut<Pos>>>) {})); },
         "system t::rw has conflicting access to component {anonymous}::Pos"},
        {"write beside write in two queries",
         [](App& a) { a.add_systems(Update, system("t::ww", [](Query<Mut<Pos>, With<Vel>>, Query<Mut<Pos>, Without<Vel>>) {})); },
         "system t::ww has conflicting access to component {anonymous}::Pos"},
        {"write beside read in one query",
         [](App& a) { a.add_systems(Update, system("t::one", [](Query<Mut<Pos>, const Pos&>) {})); },
         "system t::one has conflicting access to component {anonymous}::Pos"},
        {"write beside a change filter in another query",
         [](App& a) { a.add_systems(Update, system("t::changed", [](Query<Mut<Pos>>, Query<Entity, Or<Changed<Pos>, With<Vel>>>) {})); },
         "system t::changed has conflicting access to component {anonymous}::Pos"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LogCapture capture;
        App app;
        app.init_resource<Score>();
        app.add_message<Hit>();
        row.add(app);
        EXPECT_EQ(first_frame_panic(app), row.message);
    }
}

TEST(Access, AcceptedParameterCombinationsRun) {
    LogCapture capture;
    App app;
    app.init_resource<Score>();
    app.world().spawn(Pos{1}, Vel{2});
    int runs = 0;
    app.add_systems(Update, system("t::world_local", [&runs](World& w, Local<int> calls) {
        ++*calls;
        runs += w.contains_resource<Score>() ? 1 : 0;
    }));
    // A filter on the component a data term of the same query writes is one access.
    app.add_systems(Update, system("t::filter", [](Query<Mut<Pos>, Changed<Pos>>) {}));
    app.add_systems(Update, system("t::reads", [](Query<const Pos&>, Query<Entity, const Pos*, Changed<Pos>>) {}));
    app.add_systems(Update, system("t::disjoint", [](Query<Mut<Pos>>, Query<Mut<Vel>, With<Pos>, Without<Frozen>>) {}));
    app.add_systems(Update, system("t::has", [](Query<Mut<Pos>>, Query<Entity, Has<Pos>>) {}));
    EXPECT_EQ(first_frame_panic(app), "");
    EXPECT_EQ(runs, 1);
    auto one_shot = register_system(app.world(), "t::one_shot", [](In<int> n, World& w) {
        return *n + static_cast<int>(w.entity_count());
    });
    auto out = run_system_with(app.world(), one_shot, 41);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(*out, 42);
}

// A system that reaches the world some other way (here a captured reference) and changes a
// storage a walk holds references into.
TEST(Access, StructuralChangeDuringAWalkIsFatal) {
    struct Row {
        const char* what;
        std::function<void(World&, Entity)> change;
        std::string message;
    };
    const std::vector<Row> rows{
        {"adding a walked component", [](World& w, Entity) { w.spawn(Pos{9}); },
         "component {anonymous}::Pos added to an entity while a query walks its storage"},
        {"adding a required filter's component", [](World& w, Entity e) { (void)w.insert(e, Frozen{}); },
         ""},
        {"removing a walked component", [](World& w, Entity e) { (void)w.remove<Vel>(e); },
         "component {anonymous}::Vel removed from an entity while a query walks its storage"},
        {"despawning a walked entity", [](World& w, Entity e) { (void)w.despawn(e); },
         "component {anonymous}::Pos removed from an entity while a query walks its storage"},
    };
    for (bool range_for : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (range_for ? " (range-for)" : " (each)"));
            LogCapture capture;
            App app;
            World& w = app.world();
            // Enough entities that a growing storage would move.
            for (int i = 0; i < 64; ++i) w.spawn(Pos{i}, Vel{i});
            int visits = 0;
            app.add_systems(Update, system("t::walker", [&](Query<Entity, Mut<Pos>, const Vel&, Without<Frozen>> q) {
                if (range_for) {
                    for (auto [e, p, v] : q) {
                        p->x += v.x;
                        if (visits++ == 3) row.change(w, e);
                    }
                } else {
                    q.each([&](Entity e, Mut<Pos> p, const Vel& v) {
                        p->x += v.x;
                        if (visits++ == 3) row.change(w, e);
                    });
                }
            }));
            EXPECT_EQ(first_frame_panic(app), row.message.empty() ? "" : "system t::walker failed: " + row.message);
            // The walk's hold on the storages ends with it, also when it ended in a panic.
            for (int i = 0; i < 64; ++i) w.spawn(Pos{i}, Vel{i});
            EXPECT_EQ(w.remove<Vel>(w.spawn(Pos{}, Vel{5}))->x, 5);
        }
    }
}

TEST(Access, ReplacingAWalkedComponentAndSpawningThroughCommandsAreFine) {
    App app;
    World& w = app.world();
    for (int i = 0; i < 8; ++i) w.spawn(Pos{i});
    int visits = 0;
    app.add_systems(Update, system("t::walker", [&](Query<Entity, const Pos&> q, Commands c) {
        q.each([&](Entity e, const Pos& p) {
            ++visits;
            (void)w.insert(e, Pos{p.x + 100});
            c.spawn(Pos{-1});
        });
    }));
    app.update();
    EXPECT_EQ(visits, 8);
    EXPECT_EQ(w.entity_count(), 16u);
}

// Each write path, used once by a system on its second run: the system itself never sees its write
// as a change, a system after it sees it on that frame only. Read-only paths mark nothing.
TEST(ChangeTicks, EveryWritePathStampsTheRunInProgress) {
    struct Seen {
        std::vector<int> writer, watcher;
    };
    struct Row {
        const char* what;
        bool component;
        std::function<SystemConfigs(World&, Entity)> writer;
        std::vector<int> watcher;
    };
    using Frames = std::vector<int>;
    const Frames once{1, 1, 0, 0};
    const Frames never{1, 0, 0, 0};
    const std::vector<Row> rows{
        {"Mut", true,
         [](World&, Entity) {
             return system("t::mut", [](Query<Mut<Pos>> q, ResMut<Seen> seen, Local<int> runs) {
                 int n = 0;
                 q.each([&](Mut<Pos> p) {
                     n += p.is_changed() ? 1 : 0;
                     if (*runs == 1) p->x += 1;
                 });
                 seen->writer.push_back(n);
                 ++*runs;
             });
         },
         once},
        {"World::get_mut", true,
         [](World& w, Entity e) {
             return system("t::get_mut", [&w, e](Query<Entity, Changed<Pos>> q, ResMut<Seen> seen, Local<int> runs) {
                 seen->writer.push_back(static_cast<int>(q.count()));
                 if (*runs == 1) w.get_mut<Pos>(e)->x += 1;
                 ++*runs;
             });
         },
         once},
        {"ResMut", false,
         [](World&, Entity) {
             return system("t::res_mut", [](ResMut<Score> s, ResMut<Seen> seen, Local<int> runs) {
                 seen->writer.push_back(s.is_changed() ? 1 : 0);
                 if (*runs == 1) s->value += 1;
                 ++*runs;
             });
         },
         once},
        {"World::get_resource_mut", false,
         [](World& w, Entity) {
             return system("t::get_resource_mut", [&w](Res<Score> s, ResMut<Seen> seen, Local<int> runs) {
                 seen->writer.push_back(s.is_changed() ? 1 : 0);
                 if (*runs == 1) w.get_resource_mut<Score>()->value += 1;
                 ++*runs;
             });
         },
         once},
        {"World::resource", false,
         [](World& w, Entity) {
             return system("t::resource", [&w](Res<Score> s, ResMut<Seen> seen, Local<int> runs) {
                 seen->writer.push_back(s.is_changed() ? 1 : 0);
                 if (*runs == 1) w.resource<Score>().value += 1;
                 ++*runs;
             });
         },
         once},
        {"const World::resource reads", false,
         [](World& w, Entity) {
             return system("t::read", [&w](Res<Score> s, ResMut<Seen> seen, Local<int> runs) {
                 seen->writer.push_back(s.is_changed() ? 1 : 0);
                 if (*runs == 1) seen->writer.back() += std::as_const(w).resource<Score>().value * 0;
                 ++*runs;
             });
         },
         never},
        {"World::get reads", true,
         [](World& w, Entity e) {
             return system("t::get", [&w, e](Query<Entity, Changed<Pos>> q, ResMut<Seen> seen, Local<int> runs) {
                 seen->writer.push_back(static_cast<int>(q.count()));
                 if (*runs == 1) seen->writer.back() += w.get<Pos>(e)->x * 0;
                 ++*runs;
             });
         },
         never},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        App app;
        World& w = app.world();
        app.insert_resource(Seen{});
        app.insert_resource(Score{});
        Entity e = w.spawn(Pos{});
        auto watch_pos = [](Query<Entity, Changed<Pos>> q, ResMut<Seen> seen) {
            seen->watcher.push_back(static_cast<int>(q.count()));
        };
        auto watch_score = [](Res<Score> s, ResMut<Seen> seen) { seen->watcher.push_back(s.is_changed() ? 1 : 0); };
        if (row.component)
            app.add_systems(Update, chain(row.writer(w, e), system("t::watch", watch_pos)));
        else
            app.add_systems(Update, chain(row.writer(w, e), system("t::watch", watch_score)));
        for (int frame = 0; frame < 4; ++frame) app.update();
        const Seen& seen = std::as_const(w).resource<Seen>();
        // The first run sees what was there before it; later runs never see their own write.
        EXPECT_EQ(seen.writer, (Frames{1, 0, 0, 0}));
        EXPECT_EQ(seen.watcher, row.watcher);
    }
}

TEST(ChangeTicks, ReadingAResourceThroughAConstWorldMarksNothing) {
    App app;
    World& w = app.world();
    app.insert_resource(Score{7});
    std::vector<bool> changed;
    app.add_systems(Update, system("t::watch", [&changed](Res<Score> s) { changed.push_back(s.is_changed()); }));
    app.update();
    EXPECT_EQ(std::as_const(w).resource<Score>().value, 7);
    app.update();
    w.resource<Score>().value = 8;
    app.update();
    EXPECT_EQ(changed, (std::vector<bool>{true, false, true}));
}

TEST(Queries, RangeForWalksLikeEachWithoutCopyingAndItsIteratorsCompare) {
    App app;
    World& w = app.world();
    for (int i = 0; i < 6; ++i) {
        Entity e = w.spawn(Pos{i});
        if (i % 2) (void)w.insert(e, Vel{i});
        if (i == 3) w.disable(e);
    }
    app.add_systems(Update, system("t::iterate", [](Query<Entity, const Pos&, Mut<Vel>> q, Query<const Pos&> all) {
        std::vector<int> by_each, by_range;
        q.each([&](Entity, const Pos& p, Mut<Vel>) { by_each.push_back(p.x); });
        for (auto [e, p, v] : q) by_range.push_back(p.x);
        EXPECT_EQ(by_range, by_each);
        EXPECT_EQ(by_each, (std::vector<int>{1, 5}));
        auto a = q.begin(), b = q.begin();
        EXPECT_TRUE(a == b);
        ++b;
        EXPECT_FALSE(a == b);
        EXPECT_TRUE(a != b);
        ++b;
        EXPECT_TRUE(b == q.end());
        EXPECT_EQ(std::distance(all.begin(), all.end()), 5);
    }));
    app.update();
}

}  // namespace
