// labels: world
#include "world/lifecycle/lifecycle.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/animation/animations.hpp"
#include "base/json.hpp"
#include "engine/assets/module.hpp"
#include "engine/ecs.hpp"
#include "engine/tasks/task_pool.hpp"
#include "engine/test_support.hpp"
#include "fixtures/tools.hpp"
#include "world/animation/playback.hpp"

namespace {

using namespace kelva_world;
using kelva_engine::App;
using kelva_engine::assets::AssetServer;
using kelva_engine::assets::AssetSources;
using lifecycle::CurrentScene;
using lifecycle::PreparedWorld;
using lifecycle::WorldMetadataStatus;
using State = WorldMetadataStatus::State;

std::string animations_file(std::uint32_t world, const std::string& metadata = R"({"actors":[]})") {
    kelva_assets::animation::Animations doc;
    doc.version = 2;
    doc.world = world;
    doc.metadata = kelva_base::json::parse(metadata).value();
    return kelva_assets::animation::animations_text(doc);
}

// Frames in which a resource was seen changed, counted by a system after the world's group.
struct Seen {
    int scene_changes = 0;
    int status_changes = 0;
    std::vector<sound::SoundCue> cues;
};

struct Harness {
    kelva_fixtures::TempDir cache;
    App app;
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();

    explicit Harness(bool cue_queue = true) {
        app.insert_resource(AssetSources{{{"cache", cache.path().string()}}});
        app.add_module(kelva_engine::assets::AssetModule{});
        app.add_module(animation::AnimationPlugin{});
        app.add_module(lifecycle::WorldPlugin{});
        if (cue_queue) app.add_message<sound::SoundCue>();
        auto s = seen;
        app.add_systems(kelva_engine::Update,
                        kelva_engine::system("probe",
                                             [s](kelva_engine::Res<CurrentScene> scene,
                                                 kelva_engine::Res<WorldMetadataStatus> status,
                                                 std::optional<kelva_engine::MessageReader<sound::SoundCue>> cues) {
                                                 s->scene_changes += scene.is_changed();
                                                 s->status_changes += status.is_changed();
                                                 if (cues)
                                                     for (const auto& c : cues->read()) s->cues.push_back(c);
                                             })
                            .after(animation::animation_systems_set()));
        app.finish();
    }
    void write(const std::string& name, const std::string& bytes) { kelva_fixtures::write_file(cache / name, bytes); }
    const AssetServer& server() { return app.world().resource<AssetServer>(); }
    PreparedWorld prepare(const std::string& name, std::optional<std::uint32_t> number = std::nullopt) {
        PreparedWorld p = lifecycle::load_world_assets(name, server());
        p.world_number = number;
        return p;
    }
    const WorldMetadataStatus& status() { return *app.world().get_resource<WorldMetadataStatus>(); }
    const CurrentScene& scene() { return *app.world().get_resource<CurrentScene>(); }
    const animation::AnimationRequest& request() { return *app.world().get_resource<animation::AnimationRequest>(); }
    // Steps frames until the status leaves Pending (loads finish on the I/O pool).
    void settle() {
        for (int i = 0; i < 500 && (i == 0 || status().state == State::Pending); ++i) {
            app.update();
            if (status().state != State::Pending) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

// Holds every I/O worker until released, so a load stays in flight for as long as a test needs.
// The latches are shared with the workers: they wake after the hold is gone.
struct IoHold {
    struct Latches {
        std::latch release{1};
        std::latch started{std::ptrdiff_t(kelva_engine::io_task_pool().thread_count())};
    };
    std::shared_ptr<Latches> latches = std::make_shared<Latches>();
    std::vector<kelva_engine::Task<int>> tasks;
    IoHold() {
        for (std::size_t i = 0; i < kelva_engine::io_task_pool().thread_count(); ++i)
            tasks.push_back(kelva_engine::io_task_pool().spawn([l = latches](const kelva_engine::CancelToken&) {
                l->started.count_down();
                l->release.wait();
                return 0;
            }));
        latches->started.wait();
    }
    ~IoHold() { latches->release.count_down(); }
};

TEST(WorldLifecycle, IdlePendingReadyTakesTheDocumentsWorldNumber) {
    Harness h;
    h.write("W.animations", animations_file(7));
    h.app.update();
    EXPECT_EQ(h.status().state, State::Idle);
    EXPECT_EQ(h.scene(), CurrentScene{});
    EXPECT_FALSE(bool(h.request().animations));  // the default handle

    PreparedWorld p;
    {
        IoHold hold;
        p = h.prepare("W", 3);
        h.app.insert_resource(p);
        h.app.update();
        EXPECT_EQ(h.status().state, State::Pending);
        EXPECT_EQ(h.scene(), (CurrentScene{"W", 3}));  // the preparer's number until the document is in
        EXPECT_EQ(h.request().animations, p.animations);
    }
    h.settle();
    ASSERT_EQ(h.status().state, State::Ready) << h.status().failure;
    EXPECT_EQ(h.scene(), (CurrentScene{"W", 7}));

    // Left alone, nothing changes again.
    const int scene_changes = h.seen->scene_changes, status_changes = h.seen->status_changes;
    h.app.update();
    h.app.update();
    EXPECT_EQ(h.seen->scene_changes, scene_changes);
    EXPECT_EQ(h.seen->status_changes, status_changes);

    // The same world prepared again commits again.
    h.app.insert_resource(PreparedWorld(p));
    h.app.update();
    EXPECT_EQ(h.seen->scene_changes, scene_changes + 1);
    EXPECT_EQ(h.scene(), (CurrentScene{"W", 7}));  // the number is taken from the loaded document in the same frame
}

TEST(WorldLifecycle, FailedLoadsShowTheWorldAndStayUnchanged) {
    struct Case {
        std::string world, file, contents, failure;
    };
    const std::vector<Case> cases = {
        {"B", "B.animations", animations_file(5, "{}"),
         "world B animation metadata: failed to load cache://B.animations with kelva_assets::animation::AnimationLoader: "
         "world 5: missing animation actors"},
        {"M", "", "", "world M animation metadata: failed to load cache://M.animations with "
                      "kelva_assets::animation::AnimationLoader: file not found"},
        // A world name that would leave the cache fails its loads; it never stops the program.
        {"../up", "", "", "world ../up animation metadata: failed to load cache://../up.animations: asset path "
                          "\"../up.animations\" leaves its root"},
    };
    for (const Case& c : cases) {
        Harness h;
        if (!c.file.empty()) h.write(c.file, c.contents);
        h.app.insert_resource(h.prepare(c.world));
        h.settle();
        ASSERT_EQ(h.status().state, State::Failed) << c.world;
        EXPECT_EQ(h.status().failure, c.failure);
        EXPECT_EQ(h.scene().world_name, c.world);  // the world stays committed
        const int changes = h.seen->status_changes;
        h.app.update();
        h.app.update();
        EXPECT_EQ(h.seen->status_changes, changes) << c.world;
    }
}

TEST(WorldLifecycle, DefaultHandleStaysPending) {
    Harness h;
    PreparedWorld p;
    p.world_name = "D";
    h.app.insert_resource(p);
    for (int i = 0; i < 3; ++i) h.app.update();
    EXPECT_EQ(h.status().state, State::Pending);
    EXPECT_EQ(h.seen->status_changes, 1);
}

TEST(WorldLifecycle, RestoredIdentityIsSkippedOnce) {
    Harness h;
    h.write("W.animations", animations_file(7));
    h.write("R.animations", animations_file(9));
    h.app.insert_resource(h.prepare("W"));
    h.settle();
    ASSERT_EQ(h.status().state, State::Ready);

    // The session has put its own scene and request in place.
    h.app.insert_resource(CurrentScene{"saved", 42});
    h.app.insert_resource(animation::AnimationRequest{});
    const PreparedWorld restored = h.prepare("R", 9);
    h.app.add_systems(kelva_engine::PreUpdate,
                      kelva_engine::system("publish", [restored, done = false](kelva_engine::Commands commands) mutable {
                          if (std::exchange(done, true)) return;
                          lifecycle::install_restored_world(restored, commands);
                      }));
    h.app.update();
    EXPECT_EQ(*h.app.world().get_resource<PreparedWorld>(), restored);
    EXPECT_FALSE(h.app.world().contains_resource<lifecycle::RestoredWorldIdentity>());
    EXPECT_EQ(h.scene().world_name, "saved");
    EXPECT_FALSE(bool(h.request().animations));

    // An identity that differs in one path only is another world: it is committed.
    PreparedWorld other = restored;
    other.environment.path = "X.environment";
    h.app.insert_resource(lifecycle::RestoredWorldIdentity{other});
    h.app.insert_resource(PreparedWorld(restored));
    h.app.update();
    EXPECT_FALSE(h.app.world().contains_resource<lifecycle::RestoredWorldIdentity>());
    EXPECT_EQ(h.scene().world_name, "R");
    EXPECT_EQ(h.request().animations, restored.animations);
}

kelva_base::json::Value json_value(const std::string& text) { return kelva_base::json::parse(text).value(); }

animation::playback::AnimationPlayback playback_of(const PreparedWorld& world, const std::string& commands) {
    auto seq = animation::sequence::decode(
        "G", json_value(R"({"anim_type":0,"anim_id":1,"commands":[)" + commands + "]}"), 0, 0);
    EXPECT_TRUE(seq.ok()) << seq.error().chained();
    return {"GUARD", std::move(*seq), world.animations};
}

TEST(AnimationPlayback, OtherDocumentsRetiredInTheCommitFrame) {
    Harness h;
    h.write("W.animations", animations_file(7));
    h.write("R.animations", animations_file(9));
    const PreparedWorld w = h.prepare("W");
    const PreparedWorld r = h.prepare("R");
    h.app.insert_resource(w);
    h.settle();
    auto& world = h.app.world();
    const auto old_one = world.spawn(playback_of(w, R"({"opcode":1})"), animation::AnimationPose{"M", 1});
    const auto new_one = world.spawn(playback_of(r, R"({"opcode":1})"), animation::AnimationPose{"N", 2});
    h.app.insert_resource(r);
    h.app.update();
    EXPECT_FALSE(world.get<animation::playback::AnimationPlayback>(old_one));
    EXPECT_FALSE(world.get<animation::AnimationPose>(old_one));
    EXPECT_TRUE(world.get<animation::playback::AnimationPlayback>(new_one));
}

TEST(AnimationPlayback, CuesCarryTheSurfaceAndEndedPlaybacksLeave) {
    Harness h;
    h.write("W.animations", animations_file(7));
    const PreparedWorld w = h.prepare("W");
    h.app.insert_resource(w);
    h.settle();
    ASSERT_EQ(h.status().state, State::Ready);
    auto& world = h.app.world();
    const std::string sound = R"({"opcode":4,"sound_param":5,"volume_shift":0},{"opcode":1})";
    const auto with_surface = world.spawn(playback_of(w, sound), animation::SoundSurface{3});
    const auto without = world.spawn(playback_of(w, sound));
    world.write_message(animation::playback::AnimationTick{1});
    h.app.update();
    // Each entity's sound, then the sequence's end, reach the audio side.
    using Kind = animation::sequence::AnimationSoundRequest::Kind;
    std::vector<Kind> kinds;
    for (const auto& cue : h.seen->cues) kinds.push_back(cue.command.kind);
    EXPECT_EQ(kinds, (std::vector{Kind::Effect, Kind::Finished, Kind::Effect, Kind::Finished}));
    for (const auto& cue : h.seen->cues) {
        EXPECT_EQ(cue.origin.tag, sound::SoundOrigin::animation);
        EXPECT_FALSE(cue.origin.position);
        if (cue.entity == with_surface) {
            EXPECT_EQ(cue.surface, std::optional<std::uint8_t>(3));
        } else {
            EXPECT_EQ(cue.entity, without);
            EXPECT_FALSE(cue.surface);
        }
    }
    // Both sequences ended after their sound.
    EXPECT_FALSE(world.get<animation::playback::AnimationPlayback>(with_surface));
    EXPECT_FALSE(world.get<animation::playback::AnimationPlayback>(without));
}

TEST(AnimationPlayback, WithoutACueQueueASoundFailsThePlaybackWithOneLine) {
    kelva_engine_test::LogCapture log;
    Harness h(false);
    h.write("W.animations", animations_file(7));
    const PreparedWorld w = h.prepare("W");
    h.app.insert_resource(w);
    h.settle();
    auto& world = h.app.world();
    const auto e = world.spawn(playback_of(w, R"({"opcode":4,"sound_param":5,"volume_shift":0},{"opcode":1})"),
                               animation::AnimationPose{"M", 4});
    world.write_message(animation::playback::AnimationTick{1});
    h.app.update();
    std::vector<std::string> lines;
    for (const auto& r : log.records)
        if (r.target == "kelva_world::animation::playback") lines.push_back(r.message);
    // The sound command checks for a sink before it dispatches, so its own message is the one logged.
    EXPECT_EQ(lines, std::vector<std::string>{"world 7 actor GUARD: G command 0: opcode 4 playback unsupported"});
    EXPECT_FALSE(world.get<animation::playback::AnimationPlayback>(e));
    ASSERT_TRUE(world.get<animation::AnimationPose>(e));  // the last pose stays
    EXPECT_EQ(world.get<animation::AnimationPose>(e)->frame, 4u);
}

}  // namespace
