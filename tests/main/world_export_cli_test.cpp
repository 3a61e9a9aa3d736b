// labels: export launch
// The export jobs of the program on the demo install, with temporary state folders.
#include <gtest/gtest.h>

#include "fixtures/tools.hpp"
#include "demo_run.hpp"

namespace fs = std::filesystem;

namespace {

using Demo = kelva_test::DemoRun;

constexpr const char* kRefused = "scene must be a WORLD.INI ID or an alphanumeric map stem";

}  // namespace

TEST(WorldExportRun, ASettingsSceneThatCouldLeaveTheCacheIsRefusedBeforeAnyExport) {
    Demo demo;
    kelva_fixtures::write_file(demo.state / "settings.toml", "scene = \"../x\"\n");
    auto r = demo.run({"--export-all-worlds"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(kRefused), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(demo.state / "cache" / "sounds")) << "nothing exported";

    // A --scene takes its place: the settings value is never used.
    auto replaced = demo.run({"--export-scene", "--scene", "1"});
    EXPECT_EQ(replaced.err.find(kRefused), std::string::npos) << replaced.err;
}

TEST(WorldExportRun, AllWorldsExportsTheSoundBankFirstAndNamesEachFailedWorld) {
    Demo demo({.broken_world = true});
    auto r = demo.run({"--export-all-worlds"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_regular_file(demo.state / "cache" / "sounds" / "bank.sounds")) << r.err;
    // The broken world is named at the end, after the worlds before it.
    EXPECT_NE(r.err.find("world 3: "), std::string::npos) << r.err;
}

TEST(WorldExportRun, StartupRunsEveryStepOnTheDemoInstall) {
    Demo demo;
    auto r = demo.run({"--export-startup"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path cache = demo.state / "cache";
    EXPECT_TRUE(fs::is_directory(cache / "movies")) << r.err;
    for (const char* file : {"menu/book.menu", "menu/font.ttf", "hud/overlay.hud", "hud/examine.models"})
        EXPECT_TRUE(fs::is_regular_file(cache / file)) << file;
    EXPECT_TRUE(fs::is_directory(cache / "logbook"));
    // The book's new game starts in world 1: exported as --export-scene does.
    for (const char* file : {"1.glb", "1.scripts", "1.animations", "1.environment", "1.player"})
        EXPECT_TRUE(fs::is_regular_file(cache / file)) << file;
    EXPECT_TRUE(fs::is_directory(cache / "startup"));
}

TEST(WorldExportRun, StartupStopsAtABrokenHudBeforeTheWorldAndStartUpArt) {
    Demo demo;
    fs::remove(demo.install / "fxart" / "INVENTRY.ROB");
    auto r = demo.run({"--export-startup"});
    EXPECT_EQ(r.status, 1);
    const fs::path cache = demo.state / "cache";
    EXPECT_TRUE(fs::is_regular_file(cache / "menu" / "book.menu")) << r.err;
    EXPECT_NE(r.err.find("Error: hud: fxart/INVENTRY.ROB"), std::string::npos) << r.err;
    // Nothing after the failed step.
    EXPECT_FALSE(fs::exists(cache / "1.glb"));
    EXPECT_FALSE(fs::exists(cache / "startup"));
}

TEST(WorldExportRun, StartupStopsAtABrokenMenuBookBeforeAnyLaterStep) {
    Demo demo;
    fs::remove(demo.install / "fxart" / "MENU.ROB");
    auto r = demo.run({"--export-startup"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_directory(demo.state / "cache" / "movies")) << r.err;
    EXPECT_NE(r.err.find("Error: menu: fxart/MENU.ROB"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(demo.state / "cache" / "menu" / "book.menu"));
}

TEST(WorldExportRun, ExportSceneWritesTheSceneAndEveryDocumentBesideIt) {
    Demo demo;
    auto r = demo.run({"--export-scene", "--scene", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path cache = demo.state / "cache";
    for (const char* file : {"1.glb", "1.scripts", "1.animations", "1.environment", "1.player"})
        EXPECT_TRUE(fs::is_regular_file(cache / file)) << file << "\n" << r.err;
    ASSERT_TRUE(fs::is_directory(cache / "1.player-models")) << r.err;
    EXPECT_FALSE(fs::is_empty(cache / "1.player-models"));
}
