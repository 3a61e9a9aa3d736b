// labels: game
#include "game/resources.hpp"

#include "engine/ecs.hpp"

#include <gtest/gtest.h>

#include "game/cheats.hpp"
#include "game/fidelity.hpp"
#include "game/preferences.hpp"
#include "game/random.hpp"
#include "game/state.hpp"

using namespace kelva_engine;
using kelva_game::AppState;

namespace {
struct Marker {};
}  // namespace

TEST(AppState, NamesAndNumbers) {
    const std::pair<AppState, const char*> cases[] = {{AppState::Selecting, "Selecting"},
                                                      {AppState::Install, "Install"},
                                                      {AppState::Loading, "Loading"},
                                                      {AppState::Menu, "Menu"},
                                                      {AppState::InGame, "InGame"}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(kelva_game::app_state_name(cases[i].first), cases[i].second);
        EXPECT_EQ(static_cast<int>(cases[i].first), int(i));
        EXPECT_EQ(kelva_game::kAppStates[i], cases[i].first);
    }
}

TEST(AppState, MachineStartsInSelectingAndScopesEntities) {
    App app;
    kelva_game::register_app_state(app);
    app.update();
    EXPECT_EQ(app.world().resource<State<AppState>>().get(), AppState::Selecting);
    const Entity e = app.world().spawn(DespawnOnExit<AppState>{AppState::Selecting}, Marker{});
    app.world().resource<NextState<AppState>>().set(AppState::Install);
    app.update();
    EXPECT_EQ(app.world().resource<State<AppState>>().get(), AppState::Install);
    EXPECT_FALSE(app.world().alive(e));

    // A state inserted before (a headless run starts in Loading) is kept.
    App headless;
    headless.insert_state(AppState::Loading);
    kelva_game::register_app_state(headless);
    EXPECT_EQ(headless.world().resource<State<AppState>>().get(), AppState::Loading);
}

TEST(GameResources, DefaultsOnlyWhenAbsent) {
    App app;
    app.insert_resource(kelva_game::EngineRandom(99));
    kelva_game::init_game_resources(app);
    auto& world = app.world();
    EXPECT_EQ(world.resource<kelva_game::EngineRandom>().state(), 99u);
    EXPECT_EQ(world.resource<kelva_game::cheats::Cheats>().inspect().error, "cheat storage is not initialized");
    EXPECT_EQ(world.resource<kelva_game::fidelity::Fidelity>(),
              kelva_game::fidelity::Fidelity::all(kelva_game::fidelity::Mode::Faithful));
    EXPECT_EQ(world.resource<kelva_game::MovieUnlocks>().value, 0u);
    EXPECT_FALSE(world.resource<kelva_game::cheats::CheatTransfer>().request);
    EXPECT_EQ(world.resource<kelva_game::preferences::Preferences>().save_menu({}).error().message(),
              "local preference store unavailable");
}

TEST(Fidelity, AreasInDocumentOrder) {
    kelva_game::fidelity::Fidelity f;
    f.*kelva_game::fidelity::kFidelityAreas[8].field = kelva_game::fidelity::Mode::Modern;
    EXPECT_EQ(f.anisotropic_filtering, kelva_game::fidelity::Mode::Modern);
    EXPECT_EQ(kelva_game::fidelity::kFidelityAreas[0].key, "player_controller");
    EXPECT_EQ(kelva_game::fidelity::mode_text(kelva_game::fidelity::Mode::Modern), "modern");
    EXPECT_EQ(kelva_game::fidelity::parse_mode("faithful"), kelva_game::fidelity::Mode::Faithful);
    EXPECT_FALSE(kelva_game::fidelity::parse_mode("Modern"));
    EXPECT_EQ(sizeof(kelva_game::fidelity::Fidelity), 9u);
}
