// labels: export
// The demo install feeds the exports that exist beside the world export: the
// sound bank and the shared artwork read it without complaint.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/logbook/logbook_export.hpp"
#include "assets/scene/sound_cache.hpp"
#include "fixtures/demo_install.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"

TEST(DemoInstall, SoundBankAndLogbookExportFromIt) {
    kelva_fixtures::TempDir dir;
    ASSERT_TRUE(kelva_fixtures::write_demo_install(dir / "game", {.second_world = true}));
    auto sounds = kelva_assets::scene::export_sound_bank(dir / "game", dir / "cache");
    ASSERT_TRUE(sounds) << sounds.error().chained();
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "cache" / "sounds" / "bank.sounds"));

    auto files = kelva_fixtures::demo_install_files({});
    std::sort(files.begin(), files.end());
    kelva_fixtures::MemorySource source;
    for (auto& [name, bytes] : files) source.add(name, std::string(bytes.begin(), bytes.end()));
    kelva_fixtures::MemoryOutput out;
    auto logbook = kelva_assets::logbook::export_logbook(source, out);
    ASSERT_TRUE(logbook) << logbook.error().chained();
    EXPECT_FALSE(out.files.empty());
}

TEST(DemoInstall, SameOptionsSameBytesAndANonEmptyFolderIsRefused) {
    EXPECT_EQ(kelva_fixtures::demo_install_files({.second_world = true}),
              kelva_fixtures::demo_install_files({.second_world = true}));
    kelva_fixtures::TempDir dir;
    kelva_fixtures::write_file(dir / "game" / "mine.txt", "keep");
    auto st = kelva_fixtures::write_demo_install(dir / "game");
    ASSERT_FALSE(st);
    EXPECT_EQ(kelva_fixtures::read_file(dir / "game" / "mine.txt"), "keep");
}

TEST(DemoInstall, TheToolWritesOnlyFoldersItMade) {
    const std::string tool = std::string(KELVA_BINARY_DIR) + "/make-demo-install";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "make-demo-install is not built";
    kelva_fixtures::TempDir dir;
    kelva_fixtures::write_file(dir / "theirs" / "save.dat", "precious");
    auto refused = kelva_fixtures::run_command({tool, (dir / "theirs").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("is not empty and was not made by this tool"), std::string::npos) << refused.err;
    EXPECT_EQ(kelva_fixtures::read_file(dir / "theirs" / "save.dat"), "precious");

    // Its own folder is written afresh, stray files and all.
    ASSERT_EQ(kelva_fixtures::run_command({tool, (dir / "demo").string()}).status, 0);
    kelva_fixtures::write_file(dir / "demo" / "stray.txt", "x");
    ASSERT_EQ(kelva_fixtures::run_command({tool, (dir / "demo").string()}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "demo" / "stray.txt"));
    for (const auto& [path, bytes] : kelva_fixtures::demo_install_files({}))
        EXPECT_EQ(kelva_fixtures::read_file(dir / "demo" / path), std::string(bytes.begin(), bytes.end())) << path;
}
