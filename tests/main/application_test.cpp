// labels: launch
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/app_modules.hpp"
#include "engine/ecs.hpp"
#include "fixtures/tools.hpp"
#include "engine/input/keyboard.hpp"
#include "game/state.hpp"
#include "main/application.hpp"
#include "main/args.hpp"
#include "main/run.hpp"
#include "world/animation/playback.hpp"
#include "world/lifecycle/lifecycle.hpp"

namespace fs = std::filesystem;

TEST(ExitOnClose, OnlyACloseRequestEndsTheRun) {
    kelva_engine::App app;
    app.add_message<kelva_app::WindowCloseRequested>();
    app.add_systems(kelva_engine::Last, KELVA_SYSTEM(kelva::exit_when_primary_window_closes));
    app.update();
    app.update();
    EXPECT_EQ(app.take_exit(), std::nullopt);

    // Two requests in one frame still end the run once, with success.
    app.world().write_message(kelva_app::WindowCloseRequested{});
    app.world().write_message(kelva_app::WindowCloseRequested{});
    app.update();
    EXPECT_EQ(app.take_exit(), std::optional<int>(0));
    app.update();
    EXPECT_EQ(app.take_exit(), std::nullopt) << "the requests were consumed";
}

TEST(CacheSource, RegisteredAsAnAbsoluteFolder) {
    kelva_fixtures::TempDir tmp;
    const fs::path cwd = fs::current_path();
    fs::current_path(tmp.path());
    kelva_engine::App app;
    // Relative, with "." and ".." folded without asking the disk; the folder need not exist.
    auto st = kelva_app::register_cache_source_at(app, "state/./x/../cache");
    fs::current_path(cwd);
    ASSERT_TRUE(st.ok()) << st.error().chained();
    const auto& roots = app.world().resource<kelva_app::AssetSources>().roots;
    ASSERT_EQ(roots.count("cache"), 1u);
    EXPECT_EQ(roots.at("cache"), (fs::canonical(tmp.path()) / "state" / "cache").string());
    EXPECT_FALSE(fs::exists(tmp / "state"));

    kelva_engine::App bad;
    auto refused = kelva_app::register_cache_source_at(bad, "/tmp/caf\xe9/cache");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().chained(), "cache path is not UTF-8");
    EXPECT_FALSE(bad.world().contains_resource<kelva_app::AssetSources>()) << "nothing is registered";
}

TEST(HeadlessAssembly, HasStateAndInputButNoWindow) {
    kelva::Args args;
    args.headless = true;
    kelva::LaunchChoices choices;
    auto app = kelva::assemble_application(args, choices);
    ASSERT_TRUE(app.ok()) << app.error().chained();
    auto& world = (*app)->world();
    EXPECT_TRUE(world.contains_resource<kelva_engine::input::ButtonInput<kelva_engine::input::KeyCode>>());
    EXPECT_TRUE(world.contains_resource<kelva_engine::Messages<kelva_engine::input::KeyboardInput>>());
    EXPECT_FALSE(world.contains_resource<kelva_app::PrimaryWindowHandle>());
    (*app)->update();
    EXPECT_EQ(world.resource<kelva_engine::State<kelva_game::AppState>>().get(), kelva_game::AppState::Loading);
}

TEST(HeadlessAssembly, CarriesTheAssetAnimationAndWorldModules) {
    kelva::Args args;
    args.headless = true;
    auto app = kelva::assemble_application(args, kelva::LaunchChoices{});
    ASSERT_TRUE(app.ok()) << app.error().chained();
    EXPECT_TRUE((*app)->is_module_added<kelva_world::animation::AnimationPlugin>());
    EXPECT_TRUE((*app)->is_module_added<kelva_world::lifecycle::WorldPlugin>());
    (*app)->update();
    auto& world = (*app)->world();
    EXPECT_FALSE(bool(world.resource<kelva_world::animation::AnimationRequest>().animations));
    EXPECT_EQ(world.resource<kelva_world::lifecycle::WorldMetadataStatus>().state,
              kelva_world::lifecycle::WorldMetadataStatus::State::Idle);
    // The server reads from the registered cache folder: a missing document fails as a missing file.
    const auto h = world.resource<kelva_engine::assets::AssetServer>().load<kelva_assets::animation::Animations>(
        "cache://absent-world.animations");
    std::optional<kelva_engine::assets::LoadStatus> state;
    for (int i = 0; i < 1000; ++i) {
        (*app)->update();
        state = world.resource<kelva_engine::assets::AssetServer>().load_state(h);
        if (state && state->state != kelva_engine::assets::LoadState::Loading) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(state);
    EXPECT_EQ(state->failure, "failed to load cache://absent-world.animations with "
                              "kelva_assets::animation::AnimationLoader: file not found");
}
