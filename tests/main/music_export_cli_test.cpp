// labels: disc launch
// The export runs put the CD music into the cache before their own jobs.
#include <gtest/gtest.h>

#include "fixtures/disc_writer.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/install_layout.hpp"
#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
using kelva_fixtures::CommandResult;
using kelva_fixtures::TempDir;

namespace {

struct Fixture {
    TempDir state;
    TempDir store;
    fs::path install;
    std::string image;

    explicit Fixture(const std::string& system = "[system]\r\nredbook=1\r\n") {
        kelva_fixtures::InstallBuilder builder(store.path());
        kelva_fixtures::make_install_layout(builder.root());
        builder.file("WORLD.INI", "[world]\r\nworld_redbook[1]=3\r\n[worlds]\r\nworld_map[1]=maps\\A.KVX\r\n"
                                  "world_palette[1]=A.COL\r\n");
        builder.file("maps/A.KVX", "");
        if (!system.empty()) builder.file("SYSTEM.INI", system);
        install = builder.root();
        image = kelva_fixtures::read_file(kelva_fixtures::synthetic_disc(store.path(), 2).image);
    }

    CommandResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), KELVA_BINARY);
        args.insert(args.end(), {"--install", install.string()});
        return kelva_fixtures::run_command(
            args, {},
            {"KELVA_LOG", "SALTMERE_DIR", "KELVA_CONFIG_DIR=" + state.path().string(),
             "KELVA_LOG_DIR=" + (state / "logs").string(), "HOME=" + (state / "home").string()});
    }
    fs::path music(const char* name) const { return state / "cache" / "music" / name; }
};

}  // namespace

TEST(MusicExportRun, ExportRunsLeaveTheTracksInTheCache) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--export-startup"}, std::vector<std::string>{"--export-all-worlds"}}) {
        Fixture f;
        auto r = f.run(args);
        // The jobs themselves fail on this bare install; the music is done before them.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.find("music"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_regular_file(f.music("02.wav"))) << args[0] << ": " << r.err;
        EXPECT_TRUE(fs::is_regular_file(f.music("03.wav")));
        EXPECT_EQ(fs::file_size(f.music("02.wav")), 4u * 2352 + 44);
    }
}

TEST(MusicExportRun, MusicComesBeforeTheSceneExport) {
    Fixture f;
    auto r = f.run({"--export-scene", "--scene", "1", "--export-startup"});
    EXPECT_EQ(r.status, 1);
    // The scene export runs and fails on the bare install's missing palette.
    EXPECT_NE(r.err.find("Error: missing palette A.COL"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_regular_file(f.music("02.wav")));

    // Alone, the scene export leaves the music alone.
    Fixture scene_only;
    scene_only.run({"--export-scene", "--scene", "1"});
    EXPECT_FALSE(fs::exists(scene_only.music("02.wav")));
}

TEST(MusicExportRun, AFailedMusicExportEndsTheRun) {
    Fixture f("");
    auto r = f.run({"--export-scene", "--scene", "1", "--export-all-worlds"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: missing original file SYSTEM.INI"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not available yet"), std::string::npos) << r.err;
}
