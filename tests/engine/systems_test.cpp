// labels: engine
#include "engine/ecs.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

using namespace kelva_engine;
using kelva_engine_test::LogCapture;
using kelva_engine_test::Panic;

namespace {

using Trace = std::vector<std::string>;

struct Hit {
    int n;
};
struct Pos {
    int x = 0;
    bool operator==(const Pos&) const = default;
};
struct Vel {
    int x = 0;
};
struct Frozen {};
struct Score {
    int value = 0;
};
struct Missing {};

TEST(Messages, EachReaderHasItsOwnCursorAndMessagesLiveTwoFrames) {
    App app;
    app.add_message<Hit>();
    app.init_resource<Trace>();
    struct Send {
        std::vector<int> per_frame;
    };
    app.insert_resource(Send{});
    app.add_systems(Update, system("send", [](MessageWriter<Hit> w, ResMut<Send> s) {
        for (int n : s->per_frame) w.write(Hit{n});
        s->per_frame.clear();
    }));
    // "every" reads each frame; "sometimes" only when its gate is open.
    app.add_systems(Update, system("every", [](MessageReader<Hit> r, ResMut<Trace> t) {
                                for (const Hit& h : r.read()) t->push_back("every " + std::to_string(h.n));
                            }));
    struct Gate {
        bool open = false;
    };
    app.insert_resource(Gate{});
    app.add_systems(Last, system("sometimes", [](MessageReader<Hit> r, ResMut<Trace> t) {
                              for (const Hit& h : r.read()) t->push_back("sometimes " + std::to_string(h.n));
                          }).run_if(condition("gate", [](Res<Gate> g) { return g->open; })));
    auto& w = app.world();
    w.resource<Send>().per_frame = {1, 2};
    app.update();  // frame 1: 1, 2 written
    app.update();  // frame 2: still retained
    w.resource<Gate>().open = true;
    app.update();  // frame 3: 1 and 2 have been dropped
    w.resource<Send>().per_frame = {3};
    w.resource<Gate>().open = false;
    app.update();  // frame 4: 3 written
    w.resource<Gate>().open = true;
    app.update();  // frame 5: 3 still readable for the late reader
    app.update();
    EXPECT_EQ(w.resource<Trace>(), (Trace{"every 1", "every 2", "every 3", "sometimes 3"}));
}

TEST(Messages, ReadingAnUnregisteredTypeIsNotInitialized) {
    LogCapture capture;
    App app;
    int runs = 0;
    app.add_systems(Update, system("kelva_test::reader", [&](MessageReader<Missing>) { ++runs; }));
    app.update();
    app.update();
    EXPECT_EQ(runs, 0);
    auto warnings = capture.at(LogLevel::Warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("kelva_test::reader"), std::string::npos);
    EXPECT_NE(warnings[0].find("Message not initialized"), std::string::npos);
}

TEST(Messages, MarkAllReadAndUnreadCount) {
    World w;
    w.add_message<Hit>();
    w.write_message(Hit{1});
    w.write_message(Hit{2});
    auto& m = w.resource<Messages<Hit>>();
    std::uint64_t cursor = 0;
    MessageReader<Hit> reader(&m, &cursor);
    EXPECT_EQ(reader.len(), 2u);
    reader.clear();
    EXPECT_TRUE(reader.is_empty());
    w.write_message(Hit{3});
    auto range = reader.read();
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(range.begin()->n, 3);
    EXPECT_FALSE(w.write_message(Missing{}));
}

TEST(Messages, ASystemCanWriteTheTypeItIsReading) {
    // Each message read is answered with a new one of the same type while the read range is
    // being walked; the answers grow the queue and are read on the next frame, not in this walk.
    struct Note {
        std::string text;
    };
    App app;
    app.add_message<Note>();
    app.init_resource<Trace>();
    app.add_systems(Update, system("echo", [](MessageReader<Note> r, MessageWriter<Note> w, ResMut<Trace> t) {
        for (const Note& n : r.read()) {
            t->push_back(n.text);
            if (n.text.find("again") == std::string::npos) w.write(Note{n.text + " again"});
        }
    }));
    // Written earlier in the same frame, so the reader walks the queue the answers go to.
    app.add_systems(PreUpdate, system("send", [](MessageWriter<Note> w, Local<bool> sent) {
        if (*sent) return;
        *sent = true;
        // Longer than a short-string buffer, so a stale read would see moved-from text.
        for (const char* text : {"the first long note", "the second long note", "the third long note",
                                 "the fourth long note"})
            w.write(Note{text});
    }));
    auto& w = app.world();
    app.update();
    const Trace first{"the first long note", "the second long note", "the third long note", "the fourth long note"};
    EXPECT_EQ(w.resource<Trace>(), first);
    app.update();
    Trace both = first;
    for (const auto& text : first) both.push_back(text + " again");
    EXPECT_EQ(w.resource<Trace>(), both);
}

TEST(ChangeDetection, RelativeToEachSystemsLastRun) {
    App app;
    app.init_resource<Trace>();
    auto& w = app.world();
    Entity e = w.spawn(Pos{0});
    struct Write {
        bool now = false;
    };
    app.insert_resource(Write{});
    // The writer runs every frame but writes only when asked; the two watchers see changes since
    // their own last run, and the rare one runs every other frame.
    app.add_systems(Update, system("writer", [](Query<Mut<Pos>> q, Res<Write> wr) {
        q.each([&](Mut<Pos> p) {
            if (wr->now) p->x += 1;
        });
    }));
    app.add_systems(Update, system("often", [](Query<Entity, Changed<Pos>> q, ResMut<Trace> t) {
                                t->push_back("often " + std::to_string(q.count()));
                            }));
    app.add_systems(Update, system("rare", [](Query<Entity, Changed<Pos>> q, ResMut<Trace> t, Local<int> calls) {
                                t->push_back("rare " + std::to_string(q.count()));
                                ++*calls;
                            }).run_if(condition("odd frames", [](Res<FrameCount> f) { return f->value % 2 == 0; })));
    app.update();  // frame 0: first runs see the entity as changed
    w.resource<Write>().now = true;
    app.update();  // frame 1: written; rare skipped
    w.resource<Write>().now = false;
    app.update();  // frame 2: often sees nothing new, rare sees the frame-1 change
    app.update();  // frame 3
    app.update();  // frame 4
    EXPECT_EQ(w.resource<Trace>(), (Trace{"often 1", "rare 1", "often 1", "often 0", "rare 1", "often 0", "often 0",
                                          "rare 0"}));
    (void)e;
}

TEST(ChangeDetection, ReadingThroughMutDoesNotMarkButWritingDoes) {
    App app;
    app.init_resource<Trace>();
    auto& w = app.world();
    w.spawn(Pos{1});
    app.add_systems(Update, system("reader", [](Query<Mut<Pos>> q) {
        q.each([](Mut<Pos> p) { (void)p.get(); });
    }));
    app.add_systems(Update, system("same value", [](Query<Mut<Pos>> q) {
        q.each([](Mut<Pos> p) { p.set_if_neq(Pos{1}); });
    }));
    app.add_systems(Update, system("watch", [](Query<Entity, Changed<Pos>> q, ResMut<Trace> t) {
                                t->push_back(std::to_string(q.count()));
                            }));
    app.update();
    app.update();
    EXPECT_EQ(w.resource<Trace>(), (Trace{"1", "0"}));
}

TEST(ChangeDetection, ResourceAddedAndChangedFlags) {
    App app;
    app.init_resource<Trace>();
    app.add_systems(Update, system("watch", [](Res<Score> s, ResMut<Trace> t) {
        t->push_back(std::string(s.is_added() ? "added" : "-") + (s.is_changed() ? " changed" : ""));
    }));
    app.insert_resource(Score{});
    app.update();
    app.update();
    app.world().get_resource_mut<Score>()->value = 2;
    app.update();
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"added changed", "-", "- changed"}));
}

TEST(Queries, FiltersOptionalsAndDisabledEntities) {
    World w;
    Entity a = w.spawn(Pos{1}, Vel{1});
    Entity b = w.spawn(Pos{2});
    Entity c = w.spawn(Pos{3}, Vel{3}, Frozen{});
    Entity d = w.spawn(Pos{4}, Vel{4});
    w.disable(d);
    std::vector<std::string> got;
    auto run = [&](auto fn) {
        auto id = register_system(w, "q", fn);
        ASSERT_TRUE(run_system(w, id).ok());
    };
    run([&](Query<Entity, const Pos&, const Vel*> q) {
        for (auto [e, p, v] : q) got.push_back(e.to_string() + ":" + std::to_string(p.x) + (v ? "v" : ""));
    });
    EXPECT_EQ(got, (std::vector<std::string>{a.to_string() + ":1v", b.to_string() + ":2", c.to_string() + ":3v"}));
    got.clear();
    run([&](Query<Entity, With<Vel>, Without<Frozen>> q) {
        for (Entity e : q) got.push_back(e.to_string());
    });
    EXPECT_EQ(got, (std::vector<std::string>{a.to_string()}));
    got.clear();
    run([&](Query<Entity, Or<With<Frozen>, Without<Vel>>> q) {
        for (Entity e : q) got.push_back(e.to_string());
    });
    EXPECT_EQ(got, (std::vector<std::string>{b.to_string(), c.to_string()}));
    got.clear();
    run([&](Query<Entity, With<Disabled>> q) {
        for (Entity e : q) got.push_back(e.to_string());
    });
    EXPECT_EQ(got, (std::vector<std::string>{d.to_string()}));
}

TEST(Queries, SpawningWhileWalkingAQueryWithoutARequiredComponentEnds) {
    // A query with no required component walks every entity; the ids reserved by spawning during
    // the walk must not be visited (each visit would reserve another one).
    App app;
    auto& w = app.world();
    for (int i = 0; i < 3; ++i) w.spawn(Pos{i});
    std::vector<int> seen;
    app.add_systems(Update, system("spawner", [&seen](Query<Entity, Without<Frozen>> q, Commands c) {
        q.each([&](Entity) {
            seen.push_back(1);
            if (seen.size() < 100) c.spawn(Frozen{});
        });
    }));
    app.update();
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(w.entity_count(), 6u);
}

TEST(Queries, SingleReportsNoneAndMoreThanOne) {
    World w;
    std::vector<std::string> results;
    auto id = register_system(w, "single", [&](Query<const Score&> q) {
        auto r = q.single();
        results.push_back(r.ok() ? std::to_string((*r)->value) : r.error().message());
    });
    ASSERT_TRUE(run_system(w, id).ok());
    w.spawn(Score{7});
    ASSERT_TRUE(run_system(w, id).ok());
    w.spawn(Score{8});
    ASSERT_TRUE(run_system(w, id).ok());
    EXPECT_EQ(results, (std::vector<std::string>{"query matched no entity", "7", "query matched more than one entity"}));
}

TEST(Queries, RemovedComponentsAreReportedOncePerReader) {
    App app;
    app.init_resource<Trace>();
    auto& w = app.world();
    Entity a = w.spawn(Pos{}), b = w.spawn(Pos{});
    app.add_systems(Update, system("removed", [](RemovedComponents<Pos> r, ResMut<Trace> t) {
        for (Entity e : r.read()) t->push_back(e.to_string());
    }));
    app.update();
    (void)w.remove<Pos>(a);
    w.despawn(b);
    app.update();
    app.update();
    EXPECT_EQ(w.resource<Trace>(), (Trace{a.to_string(), b.to_string()}));
}

TEST(Commands, FailingCommandGoesToTheHandlerAndTheRestApply) {
    LogCapture capture;
    App app;
    auto& w = app.world();
    Entity gone = w.spawn();
    w.despawn(gone);
    app.add_systems(Update, system("kelva_test::cmds", [gone](Commands c) {
        c.entity(gone).insert(Score{1});
        c.spawn(Score{2});
        c.insert_resource(Score{3});
    }));
    app.update();
    EXPECT_EQ(w.resource<Score>().value, 3);
    auto warnings = capture.at(LogLevel::Warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "command of kelva_test::cmds failed: entity " + gone.to_string() + " does not exist");

    std::vector<std::string> handled;
    w.set_command_error_handler([&](const kelva_base::Error& e, std::string_view s) {
        handled.push_back(std::string(s) + ": " + e.message());
    });
    app.update();
    EXPECT_EQ(handled, (std::vector<std::string>{"kelva_test::cmds: entity " + gone.to_string() + " does not exist"}));
}

TEST(Commands, SpawnTreesKeepChildOrderAndDespawnIsRecursive) {
    World w;
    CommandQueue queue;
    Commands c(w, queue);
    Entity root = c.spawn(Name{"root"}).with_children([](ChildSpawner& s) {
        s.spawn(Name{"a"});
        s.spawn(Name{"b"}).with_children([](ChildSpawner& s2) { s2.spawn(Name{"b1"}); });
        s.spawn(Name{"c"});
    }).id();
    queue.apply(w, "test");
    std::vector<std::string> names;
    for (Entity e : w.children(root)) names.push_back(w.get<Name>(e)->value);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    c.entity(root).despawn();
    queue.apply(w, "test");
    EXPECT_EQ(w.entity_count(), 0u);
}

TEST(Validation, MissingResourceSkipsTheBodyWithOneWarningAndKeepsTheTick) {
    LogCapture capture;
    App app;
    int runs = 0;
    app.add_systems(Update, system("kelva_test::needs_score", [&](Res<Score>, Query<Entity, Added<Pos>> q) {
        ++runs;
        EXPECT_EQ(q.count(), 2u);
    }));
    app.world().spawn(Pos{});
    app.update();
    app.world().spawn(Pos{});
    app.update();
    EXPECT_EQ(runs, 0);
    auto warnings = capture.at(LogLevel::Warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "system kelva_test::needs_score did not run: parameter kelva_engine::Res<{anonymous}::Score>: "
              "Resource does not exist");
    app.world().insert_resource(Score{});
    app.update();
    EXPECT_EQ(runs, 1);
}

TEST(Validation, OptionalAndResultResources) {
    App app;
    std::vector<std::string> seen;
    app.add_systems(Update, system("opt", [&](std::optional<Res<Score>> s, kelva_base::Result<ResMut<Vel>> r) {
        seen.push_back(s ? std::to_string((*s)->value) : "none");
        seen.push_back(r.ok() ? "ok" : r.error().message());
    }));
    app.update();
    app.world().insert_resource(Score{4});
    app.world().insert_resource(Vel{});
    app.update();
    EXPECT_EQ(seen, (std::vector<std::string>{"none", "kelva_engine::ResMut<{anonymous}::Vel>: Resource does not exist",
                                              "4", "ok"}));
}

struct Cheats {
    int flags = 0;
};
struct Random {
    int seed = 0;
};
struct Inspection {
    std::optional<Res<Score>> score;
    ResMut<Random> random;
    ResMut<Cheats> cheats;
    MessageWriter<Hit> hits;
    KELVA_PARAM_GROUP(Inspection, score, random, cheats, hits);
};

TEST(Validation, GroupNamesTheFirstMissingMemberInDeclaredOrder) {
    LogCapture capture;
    App app;
    int runs = 0;
    app.add_systems(Update, system("kelva_test::handle", [&](Inspection group) {
        ++runs;
        group.cheats->flags = 1;
        group.hits.write(Hit{1});
        EXPECT_FALSE(group.score.has_value());
    }));
    app.update();
    app.insert_resource(Random{});
    app.update();
    EXPECT_EQ(runs, 0);
    auto warnings = capture.at(LogLevel::Warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "system kelva_test::handle did not run: parameter {anonymous}::Inspection::random: "
                           "Resource does not exist");
    app.insert_resource(Cheats{});
    app.add_message<Hit>();
    app.update();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(app.world().resource<Cheats>().flags, 1);
}

TEST(OneShot, InputOutputAndLocalState) {
    World w;
    auto id = register_system(w, "kelva_test::count", [](In<int> step, Local<int> total) {
        *total += *step;
        return *total;
    });
    EXPECT_EQ(*run_system_with(w, id, 2), 2);
    EXPECT_EQ(*run_system_with(w, id, 5), 7);
    EXPECT_TRUE(unregister_system(w, id));
    auto again = run_system_with(w, id, 1);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().message(), "system " + std::to_string(id.id.index) + "v" +
                                           std::to_string(id.id.generation) + " not registered");
}

int cached_counter(In<int> add, Local<int> total) {
    *total += *add;
    return *total;
}

TEST(OneShot, CachedPerFunctionKeepsItsState) {
    World w;
    EXPECT_EQ(*run_system_cached<int>(w, "cached_counter", &cached_counter, 1), 1);
    EXPECT_EQ(*run_system_cached<int>(w, "cached_counter", &cached_counter, 10), 11);
    EXPECT_EQ(w.cached_systems().size(), 1u);
    // A capture-free closure is cached like a function.
    auto twice = [](In<int> x) { return *x * 2; };
    EXPECT_EQ(*run_system_cached<int>(w, "twice", twice, 4), 8);
    EXPECT_EQ(w.cached_systems().size(), 2u);
}

// Closures that carry state share one key per type, so the cache refuses them at compile time.
template <class F>
concept CachedRunnable = requires(World& w, F f) { run_system_cached<int>(w, std::string("x"), f, 1); };

TEST(OneShot, CachedRefusesClosuresWithCaptures) {
    int offset = 3;
    auto capturing = [offset](In<int> x) { return *x + offset; };
    static_assert(!CachedRunnable<decltype(capturing)>);
    static_assert(CachedRunnable<decltype(&cached_counter)>);
    (void)capturing;
}

TEST(OneShot, AlreadyRunningAndInvalidParameters) {
    LogCapture capture;
    World w;
    struct Self {
        SystemId id;
        std::string inner;
    };
    w.insert_resource(Self{});
    auto id = register_system(w, "kelva_test::recurse", [](World& world) {
        auto r = run_system(world, world.resource<Self>().id);
        world.resource<Self>().inner = r.ok() ? "ok" : r.error().message();
    });
    w.resource<Self>().id = id;
    ASSERT_TRUE(run_system(w, id).ok());
    EXPECT_EQ(w.resource<Self>().inner, "system kelva_test::recurse already running");

    auto needs = register_system(w, "kelva_test::needs", [](Res<Score>) {});
    auto r = run_system(w, needs);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "system kelva_test::needs parameters invalid: kelva_engine::Res<{anonymous}::Score>: "
                                   "Resource does not exist");
}

TEST(OneShot, CommandsAreAppliedRightAfterTheRun) {
    World w;
    auto id = register_system(w, "spawner", [](Commands c) { c.spawn(Score{1}); });
    ASSERT_TRUE(run_system(w, id).ok());
    EXPECT_EQ(w.entity_count(), 1u);
}

enum class Mode { Boot, Menu, Game };

TEST(States, TransitionsRunExitThenEnterAndDespawnScopedEntities) {
    App app;
    app.init_resource<Trace>();
    app.init_state<Mode>();
    auto push = [](std::string what) { return [what](ResMut<Trace> t) { t->push_back(what); }; };
    app.add_systems(OnEnter(Mode::Boot), system("enter boot", push("enter boot")));
    app.add_systems(OnExit(Mode::Boot), system("exit boot", push("exit boot")));
    app.add_systems(OnEnter(Mode::Menu), chain(system("enter menu", [](Commands c, ResMut<Trace> t) {
                                                   t->push_back("enter menu");
                                                   c.spawn(DespawnOnExit<Mode>{Mode::Menu});
                                               }),
                                               system("menu count", [](Query<const DespawnOnExit<Mode>&> q, ResMut<Trace> t) {
                                                   t->push_back("scoped " + std::to_string(q.count()));
                                               })));
    app.add_systems(OnExit(Mode::Menu), system("exit menu", [](Query<const DespawnOnExit<Mode>&> q, ResMut<Trace> t) {
        t->push_back("exit menu sees " + std::to_string(q.count()));
    }));
    app.add_systems(OnTransition(Mode::Menu, Mode::Game), system("menu->game", push("menu->game")));
    app.add_systems(OnEnter(Mode::Game), system("enter game", [](Query<const DespawnOnExit<Mode>&> q, ResMut<Trace> t) {
        t->push_back("enter game sees " + std::to_string(q.count()));
    }));
    app.add_systems(Update, system("in menu", push("in menu")).run_if(in_state(Mode::Menu)));
    app.add_systems(Update, system("request", [](MessageReader<StateTransitionEvent<Mode>> r, ResMut<Trace> t) {
        for (auto& e : r.read())
            t->push_back("event " + std::to_string(e.exited ? int(*e.exited) : -1) + "->" +
                         std::to_string(e.entered ? int(*e.entered) : -1));
    }));
    auto& w = app.world();
    w.spawn(DespawnOnEnter<Mode>{Mode::Game});
    app.update();
    w.resource<NextState<Mode>>().set(Mode::Menu);
    app.update();
    app.update();
    w.resource<NextState<Mode>>().set(Mode::Game);
    app.update();
    // Asking for the current value again changes nothing.
    w.resource<NextState<Mode>>().set(Mode::Game);
    app.update();
    const Trace want{"enter boot", "event -1->0",
                     "exit boot", "enter menu", "scoped 1",
                     "in menu", "event 0->1", "in menu",
                     "exit menu sees 1", "menu->game", "enter game sees 0",
                     "event 1->2"};
    EXPECT_EQ(w.resource<Trace>(), want);
    EXPECT_EQ(w.resource<State<Mode>>().get(), Mode::Game);
    EXPECT_EQ(w.entity_count(), 0u);
}

TEST(States, InStateIsFalseWhileNoStateExists) {
    App app;
    int runs = 0;
    app.add_systems(Update, system("s", [&] { ++runs; }).run_if(in_state(Mode::Boot)));
    app.update();
    EXPECT_EQ(runs, 0);
}

struct PluginA : Module {
    void build(App& app) override { app.init_resource<Score>(); }
};
struct PluginB : Module {
    int value = 1;
    void build(App& app) override { app.world().resource<Trace>().push_back("B" + std::to_string(value)); }
};
struct PluginC : Module {
    void build(App& app) override { app.world().resource<Trace>().push_back("C"); }
};

TEST(Modules, DuplicateAndLateModulesAreFatal) {
    LogCapture capture;
    App app;
    app.insert_resource(Score{5});
    app.add_module(PluginA{});
    EXPECT_EQ(app.world().resource<Score>().value, 5);  // init_resource kept the existing value
    EXPECT_THROW(
        {
            try {
                app.add_module(PluginA{});
            } catch (const Panic& p) {
                EXPECT_EQ(std::string(p.what()), "module {anonymous}::PluginA was already added");
                throw;
            }
        },
        Panic);
    app.update();
    try {
        app.add_module(PluginC{});
        FAIL();
    } catch (const Panic& p) {
        EXPECT_EQ(std::string(p.what()), "module {anonymous}::PluginC added after the app was built");
    }
}

TEST(Modules, GroupsCanBeEdited) {
    App app;
    app.init_resource<Trace>();
    PluginB b2;
    b2.value = 2;
    auto group = ModuleGroup().add(PluginA{}).add(PluginB{}).add_before<PluginB>(PluginC{}).set(b2).disable<PluginA>();
    EXPECT_EQ(group.names(), (std::vector<std::string>{"{anonymous}::PluginC", "{anonymous}::PluginB"}));
    app.add_modules(std::move(group));
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"C", "B2"}));
    EXPECT_FALSE(app.is_module_added<PluginA>());
}

TEST(Runner, HeadlessRunsUntilAnExitMessage) {
    App app;
    app.add_systems(Update, system("quit", [](Res<FrameCount> f, MessageWriter<AppExit> exit) {
        if (f->value == 3) exit.write(AppExit::error(4));
    }));
    EXPECT_EQ(app.run(), 4);
    EXPECT_EQ(app.world().resource<FrameCount>().value, 4u);
}

TEST(Time, VirtualPausesRealDoesNot) {
    App app;
    app.insert_resource(ManualTimeStep{1000});
    app.update();
    app.world().resource<VirtualTime>().pause();
    app.update();
    app.update();
    EXPECT_EQ(app.world().resource<RealTime>().elapsed_ns, 3000u);
    EXPECT_EQ(app.world().resource<VirtualTime>().elapsed_ns, 1000u);
    EXPECT_EQ(app.world().resource<VirtualTime>().delta_ns, 0u);
    app.world().resource<VirtualTime>().unpause();
    app.update();
    EXPECT_EQ(app.world().resource<VirtualTime>().elapsed_ns, 2000u);
}

}  // namespace

namespace {

TEST(Validation, ConflictingResourceHandlesAreASetupError) {
    LogCapture capture;
    World w;
    auto id = register_system(w, "kelva_test::twice", [](ResMut<Score>, std::optional<Res<Score>>) {});
    try {
        (void)run_system(w, id);
        FAIL() << "no panic";
    } catch (const Panic& p) {
        EXPECT_EQ(std::string(p.what()),
                  "system kelva_test::twice has conflicting access to resource {anonymous}::Score");
    }
    // Two readers are fine.
    w.insert_resource(Score{});
    auto readers = register_system(w, "kelva_test::readers", [](Res<Score>, Res<Score>) {});
    EXPECT_TRUE(run_system(w, readers).ok());
}

}  // namespace

namespace {

TEST(Systems, ASystemBelongsToTheWorldItWasInitializedWith) {
    LogCapture capture;
    World first, second;
    auto sys = make_system("kelva_test::bound", [] {});
    sys->initialize(first);
    EXPECT_FALSE(sys->run(first).has_value());
    try {
        sys->initialize(second);
        FAIL();
    } catch (const Panic& p) {
        EXPECT_EQ(std::string(p.what()), "System built with a different world than the one it was added to.");
    }
    try {
        (void)sys->run(second);
        FAIL();
    } catch (const Panic& p) {
        EXPECT_EQ(std::string(p.what()),
                  "Encountered a mismatched World. A System cannot be used with Worlds other than the one it was "
                  "initialized with.");
    }
}

}  // namespace

namespace kelva_render::camera_plugin {
std::string build_name() { return KELVA_CLOSURE_NAME(); }
}  // namespace kelva_render::camera_plugin

namespace {

TEST(Systems, ClosureNamesFollowTheEnclosingFunction) {
    EXPECT_EQ(kelva_render::camera_plugin::build_name(), "kelva_render::camera_plugin::build_name::{{closure}}");
    EXPECT_EQ(closure_name("void kelva_render::CameraPlugin::build(kelva_engine::App&)"),
              "kelva_render::CameraPlugin::build::{{closure}}");
    EXPECT_EQ(closure_name("std::vector<int> a::f<std::pair<int, int> >(int)"), "a::f<std::pair<int, int> >::{{closure}}");
}

}  // namespace

namespace {

TEST(Commands, RemoveComponentsAndResourcesAndUnregisteredMessages) {
    LogCapture capture;
    World w;
    Entity e = w.spawn(Pos{1}, Vel{2}, Frozen{});
    w.insert_resource(Score{});
    CommandQueue queue;
    Commands c(w, queue);
    c.entity(e).remove<Pos, Frozen>();
    c.remove_resource<Score>();
    c.write_message(Hit{1});
    c.queue([](World& world) -> kelva_base::Status {
        world.insert_resource(Vel{9});
        return kelva_base::Error("closure refused");
    });
    std::vector<std::string> errors;
    w.set_command_error_handler([&](const kelva_base::Error& err, std::string_view) { errors.push_back(err.message()); });
    queue.apply(w, "test");
    EXPECT_FALSE(w.has<Pos>(e));
    EXPECT_FALSE(w.has<Frozen>(e));
    EXPECT_TRUE(w.has<Vel>(e));
    EXPECT_FALSE(w.contains_resource<Score>());
    EXPECT_EQ(w.get_resource<Vel>()->x, 9);
    EXPECT_EQ(errors, (std::vector<std::string>{"{anonymous}::Hit: Message not initialized", "closure refused"}));
}

TEST(Queries, GetContainsHasAndOptionalWrites) {
    World w;
    Entity a = w.spawn(Pos{1}, Vel{1});
    Entity b = w.spawn(Pos{2});
    Entity gone = w.spawn(Pos{3});
    w.despawn(gone);
    auto id = register_system(w, "q", [&](Query<Entity, Has<Vel>, std::optional<Mut<Vel>>, const Pos&> q) {
        EXPECT_TRUE(q.contains(a));
        EXPECT_FALSE(q.contains(gone));
        auto [ea, has_a, vel_a, pos_a] = *q.get(b);
        EXPECT_EQ(ea, b);
        EXPECT_FALSE(has_a);
        EXPECT_FALSE(vel_a.has_value());
        EXPECT_EQ(pos_a.x, 2);
        q.each([](Entity, bool has, std::optional<Mut<Vel>> v, const Pos& p) {
            if (has) (*v)->x = p.x * 10;
        });
        EXPECT_FALSE(q.get(gone).has_value());
    });
    ASSERT_TRUE(run_system(w, id).ok());
    EXPECT_EQ(w.get<Vel>(a)->x, 10);
}

}  // namespace

namespace {

TEST(Systems, AnEscapingExceptionEndsThroughThePanicHandlerNamingTheSystem) {
    LogCapture capture;
    App app;
    app.add_systems(Update, system("kelva_test::throws", [](Res<FrameCount>) { throw std::runtime_error("bad state"); }));
    try {
        app.update();
        FAIL();
    } catch (const Panic& p) {
        EXPECT_EQ(std::string(p.what()), "system kelva_test::throws failed: bad state");
    }
}

TEST(Systems, AnExceptionFromAQueuedCommandEndsThroughThePanicHandlerNamingTheSystem) {
    LogCapture capture;
    App app;
    app.add_systems(Update, system("kelva_test::throws_later", [](Commands c) {
        c.queue([](World&) { throw std::runtime_error("bad command"); });
    }));
    try {
        app.update();
        FAIL();
    } catch (const Panic& p) {
        EXPECT_EQ(std::string(p.what()), "system kelva_test::throws_later failed: bad command");
    }
}

}  // namespace
