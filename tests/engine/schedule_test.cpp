// labels: engine
#include "engine/ecs.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

using namespace kelva_engine;
using kelva_engine_test::LogCapture;
using kelva_engine_test::Panic;

namespace {

using Trace = std::vector<std::string>;

// Systems used by name in orderings.
void sys_a(ResMut<Trace> t) { t->push_back("a"); }
void sys_b(ResMut<Trace> t) { t->push_back("b"); }
void sys_c(ResMut<Trace> t) { t->push_back("c"); }
void sys_d(ResMut<Trace> t) { t->push_back("d"); }

struct Marker {};

TEST(Frame, PhasesRunInOrderAndStartupOnlyOnce) {
    App app;
    app.init_resource<Trace>();
    auto push = [](const char* what) {
        return [what](ResMut<Trace> t) { t->push_back(what); };
    };
    // Registered out of order on purpose.
    app.add_systems(Last, system("last", push("last")));
    app.add_systems(StateTransition, system("transition", push("transition")));
    app.add_systems(Update, system("update", push("update")));
    app.add_systems(PostUpdate, system("post", push("post")));
    app.add_systems(Startup, system("startup", push("startup")));
    app.add_systems(PreUpdate, system("pre", push("pre")));
    app.add_systems(PreStartup, system("prestartup", push("prestartup")));
    app.update();
    app.update();
    const Trace want{"prestartup", "startup", "transition", "pre", "update", "post", "last", "transition",
                     "pre", "update", "post", "last", "transition"};
    EXPECT_EQ(app.world().resource<Trace>(), want);
    EXPECT_EQ(app.world().resource<FrameCount>().value, 2u);
}

TEST(Ordering, UnorderedSystemsKeepRegistrationOrder) {
    App app;
    app.init_resource<Trace>();
    app.add_systems(Update, group(KELVA_SYSTEM(sys_c), KELVA_SYSTEM(sys_a), KELVA_SYSTEM(sys_b)));
    app.update();
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"c", "a", "b"}));
}

TEST(Ordering, BeforeAndAfterAcrossSetsAndFunctions) {
    App app;
    app.init_resource<Trace>();
    app.configure_sets(Update, configure(SystemSet("Late")).after(SystemSet("Early")));
    app.add_systems(Update, KELVA_SYSTEM(sys_a).in_set(SystemSet("Late")));
    app.add_systems(Update, KELVA_SYSTEM(sys_b).in_set(SystemSet("Early")));
    // d goes before the function c, which sits in no set; c after the whole Late set.
    app.add_systems(Update, KELVA_SYSTEM(sys_c).after(SystemSet("Late")));
    app.add_systems(Update, KELVA_SYSTEM(sys_d).before(&sys_c).after(&sys_a));
    app.update();
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"b", "a", "d", "c"}));
    EXPECT_EQ(app.schedule(Update).system_names(), (std::vector<std::string>{"sys_b", "sys_a", "sys_d", "sys_c"}));
}

TEST(Ordering, ReachesThroughSetsWithoutSystems) {
    App app;
    app.init_resource<Trace>();
    // Prepare stays empty; Queue before it and it before Render still put Queue's system first.
    app.configure_sets(Update, configure(SystemSet("Prepare")).after(SystemSet("Queue")));
    app.configure_sets(Update, configure(SystemSet("Render")).after(SystemSet("Prepare")));
    app.configure_sets(Update, configure(SystemSet("Late")).after(SystemSet("Render")));
    app.add_systems(Update, KELVA_SYSTEM(sys_a).in_set(SystemSet("Late")));
    app.add_systems(Update, KELVA_SYSTEM(sys_b).in_set(SystemSet("Queue")));
    app.update();
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"b", "a"}));
}

TEST(Ordering, ManyNewSetsInOneRegistration) {
    // Each set named here is new, so the set list grows while the system's and the set's own
    // entries are being filled in; the sanitizer suite catches a reference kept across that growth.
    App app;
    app.init_resource<Trace>();
    auto configs = KELVA_SYSTEM(sys_a);
    SetConfig gate = configure(SystemSet("Inner"));
    for (int i = 0; i < 40; ++i) {
        auto more = std::move(configs).in_set(SystemSet("S" + std::to_string(i)));
        configs = std::move(more);
        auto deeper = std::move(gate).in_set(SystemSet("P" + std::to_string(i)));
        gate = std::move(deeper);
    }
    app.configure_sets(Update, std::move(gate));
    app.configure_sets(Update, configure(SystemSet("P39")).run_if(condition("never", [] { return false; })));
    app.add_systems(Update, std::move(configs));
    app.add_systems(Update, KELVA_SYSTEM(sys_b).in_set(SystemSet("Inner")));
    app.configure_sets(Update, configure(SystemSet("S39")).after(SystemSet("P0")));
    app.update();
    // b sits below P39, whose condition never holds; a runs.
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"a"}));
}

TEST(Ordering, OrderingAgainstAFunctionCoversEveryInstance) {
    App app;
    app.init_resource<Trace>();
    app.add_systems(Update, KELVA_SYSTEM(sys_b).after(&sys_a));
    app.add_systems(Update, KELVA_SYSTEM(sys_a));
    app.add_systems(Update, KELVA_SYSTEM(sys_a));
    app.update();
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"a", "a", "b"}));
}

TEST(Ordering, ClosuresAreDistinctOrderingSets) {
    App app;
    app.init_resource<Trace>();
    auto first = [](ResMut<Trace> t) { t->push_back("first"); };
    auto second = [](ResMut<Trace> t) { t->push_back("second"); };
    app.add_systems(Update, system("later", [](ResMut<Trace> t) { t->push_back("later"); }).after(second));
    app.add_systems(Update, system("setup::{{closure}}", first));
    app.add_systems(Update, system("setup::{{closure}}", second));
    app.update();
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"first", "second", "later"}));
}

TEST(Ordering, CycleIsAStartupErrorNamingTheSystems) {
    LogCapture capture;
    App app;
    app.init_resource<Trace>();
    app.add_systems(Update, KELVA_SYSTEM(sys_a).after(&sys_c));
    app.add_systems(Update, KELVA_SYSTEM(sys_b).after(&sys_a));
    app.add_systems(Update, KELVA_SYSTEM(sys_c).after(&sys_b));
    app.add_systems(Update, KELVA_SYSTEM(sys_d));
    auto status = app.schedule(Update).initialize(app.world());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "schedule Update has an ordering cycle: sys_a -> sys_b -> sys_c -> sys_a");
    try {
        app.update();
        FAIL() << "no panic";
    } catch (const Panic& p) {
        EXPECT_EQ(std::string(p.what()), status.error().message());
    }
}

TEST(Ordering, AMisspeltSetNameIsAStartupError) {
    LogCapture capture;
    App app;
    app.init_resource<Trace>();
    app.add_systems(Update, KELVA_SYSTEM(sys_a).in_set(SystemSet("Input")));
    app.configure_sets(Update, configure(SystemSet("Draw")));
    app.add_systems(Update, KELVA_SYSTEM(sys_b).after(SystemSet("Input")).before(SystemSet("Draw")));
    ASSERT_TRUE(app.schedule(Update).initialize(app.world()).ok());
    app.add_systems(Update, KELVA_SYSTEM(sys_c).after(SystemSet("Inptu")));
    auto status = app.schedule(Update).initialize(app.world());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(),
              "schedule Update orders against set Inptu, which no system is in and no configuration declares");
    EXPECT_THROW(app.update(), Panic);
}

TEST(Ordering, AddingToARunningScheduleIsFatal) {
    LogCapture capture;
    App app;
    app.add_systems(Update, system("kelva_test::grow", [](World& w) {
        w.resource<Schedules>().get_or_create(Update).add_systems(KELVA_SYSTEM(sys_a));
    }));
    EXPECT_THROW(app.update(), Panic);
}

TEST(Chain, CommandsOfEachMemberAreAppliedBeforeTheNext) {
    App app;
    app.init_resource<Trace>();
    auto spawn = [](Commands c) { c.spawn(Marker{}); };
    auto count = [](Query<const Marker&> q, ResMut<Trace> t) { t->push_back(std::to_string(q.count())); };
    auto skipped = [](ResMut<Trace> t) { t->push_back("skipped ran"); };
    app.add_systems(Update, chain(system("spawn", spawn), system("skipped", skipped).run_if(condition("no", [] { return false; })),
                                  system("count", count)));
    app.update();
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"1"}));
}

TEST(Chain, ChainedGroupsOrderTheirMembersAgainstLaterRegistrations) {
    App app;
    app.init_resource<Trace>();
    app.add_systems(Update, chain(KELVA_SYSTEM(sys_c), group(KELVA_SYSTEM(sys_b), KELVA_SYSTEM(sys_a))));
    app.add_systems(Update, KELVA_SYSTEM(sys_d).before(&sys_c));
    app.update();
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"d", "c", "b", "a"}));
}

struct Counters {
    int first = 0;
    int second = 0;
    int set_condition = 0;
};

TEST(Conditions, AndShortCircuitsOrSkipsWhenFirstHolds) {
    App app;
    app.init_resource<Trace>();
    app.init_resource<Counters>();
    auto no = condition("no", [](ResMut<Counters> c) { ++c->first; return false; });
    auto yes = condition("yes", [](ResMut<Counters> c) { ++c->second; return true; });
    app.add_systems(Update, KELVA_SYSTEM(sys_a).run_if(no && yes));
    app.update();
    EXPECT_EQ(app.world().resource<Counters>().first, 1);
    EXPECT_EQ(app.world().resource<Counters>().second, 0);
    EXPECT_TRUE(app.world().resource<Trace>().empty());

    App app2;
    app2.init_resource<Trace>();
    app2.init_resource<Counters>();
    auto yes1 = condition("yes1", [](ResMut<Counters> c) { ++c->first; return true; });
    auto yes2 = condition("yes2", [](ResMut<Counters> c) { ++c->second; return true; });
    app2.add_systems(Update, KELVA_SYSTEM(sys_a).run_if(yes1 || yes2));
    app2.update();
    EXPECT_EQ(app2.world().resource<Counters>().first, 1);
    EXPECT_EQ(app2.world().resource<Counters>().second, 0);
    EXPECT_EQ(app2.world().resource<Trace>(), (Trace{"a"}));
}

TEST(Conditions, NamesOfCombinations) {
    auto a = condition("x::ready", [] { return true; });
    auto b = resource_exists<Counters>();
    EXPECT_EQ((!a).name(), "!x::ready");
    EXPECT_EQ((a && b).name(), "x::ready && kelva_engine::resource_exists<{anonymous}::Counters>");
}

TEST(Conditions, SetConditionIsEvaluatedOncePerPass) {
    App app;
    app.init_resource<Trace>();
    app.init_resource<Counters>();
    app.configure_sets(Update, configure(SystemSet("Gate")).run_if(condition("gate", [](ResMut<Counters> c) {
        ++c->set_condition;
        return true;
    })));
    app.add_systems(Update, group(KELVA_SYSTEM(sys_a), KELVA_SYSTEM(sys_b), KELVA_SYSTEM(sys_c)).in_set(SystemSet("Gate")));
    // A group condition is likewise evaluated once for the group.
    app.add_systems(Update, group(KELVA_SYSTEM(sys_d), KELVA_SYSTEM(sys_d)).run_if(condition("group", [](ResMut<Counters> c) {
        ++c->first;
        return true;
    })));
    app.update();
    app.update();
    EXPECT_EQ(app.world().resource<Counters>().set_condition, 2);
    EXPECT_EQ(app.world().resource<Counters>().first, 2);
    EXPECT_EQ(app.world().resource<Trace>().size(), 10u);
}

TEST(Conditions, RunOnceJoinedAfterAnAbsentResourceKeepsItsOnce) {
    App app;
    app.init_resource<Trace>();
    app.add_systems(Update, KELVA_SYSTEM(sys_a).run_if(resource_exists<Counters>() && run_once()));
    app.update();
    app.update();
    EXPECT_TRUE(app.world().resource<Trace>().empty());
    app.world().insert_resource(Counters{});
    app.update();
    app.update();
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"a"}));
}

TEST(Conditions, ResourceAddedAndChangedRelativeToTheConditionsLastRun) {
    App app;
    app.init_resource<Trace>();
    app.add_systems(Update, KELVA_SYSTEM(sys_a).run_if(resource_added<Counters>()));
    app.add_systems(Update, KELVA_SYSTEM(sys_b).run_if(resource_changed<Counters>()));
    app.add_systems(Update, KELVA_SYSTEM(sys_c).run_if(resource_exists_and_changed<Counters>()));
    app.update();  // absent: neither
    app.world().insert_resource(Counters{});
    app.update();  // added (and so changed)
    app.update();  // untouched
    app.world().get_resource_mut<Counters>()->first = 1;
    app.update();  // changed only
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"a", "b", "c", "b", "c"}));
}

struct Ping {};

TEST(Conditions, OnMessageSeesEachMessageOnce) {
    App app;
    app.init_resource<Trace>();
    app.add_message<Ping>();
    app.add_systems(Update, KELVA_SYSTEM(sys_a).run_if(on_message<Ping>()));
    app.world().write_message(Ping{});
    app.update();
    app.update();  // still retained, but already seen
    app.world().write_message(Ping{});
    app.update();
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"a", "a"}));
}

TEST(Conditions, SkippedSystemKeepsItsLastRunTick) {
    App app;
    app.init_resource<Trace>();
    app.insert_resource(Counters{});
    struct Gate {
        bool open = false;
    };
    app.insert_resource(Gate{});
    app.add_systems(Update, system("watch", [](Query<Entity, Added<Marker>> q, ResMut<Trace> t) {
                                t->push_back(std::to_string(q.count()));
                            }).run_if(condition("open", [](Res<Gate> g) { return g->open; })));
    app.world().spawn(Marker{});
    app.update();  // skipped
    app.world().spawn(Marker{});
    app.update();  // skipped
    app.world().resource<Gate>().open = true;
    app.update();  // sees both additions: its last run is still "never"
    app.update();
    EXPECT_EQ(app.world().resource<Trace>(), (Trace{"2", "0"}));
}

}  // namespace
