// labels: export launch
// What the program's world export jobs leave in the cache: the same bytes from
// every run and from every install holding the same files, and the aliases and
// lines of the export of all worlds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "fixtures/tools.hpp"
#include "demo_run.hpp"

namespace fs = std::filesystem;

namespace {

struct Demo : kelva_test::DemoRun {
    using DemoRun::DemoRun;
    fs::path cache = state / "cache";

    // Every file of the cache, relative path to bytes.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(cache))
            if (entry.is_regular_file())
                out[fs::relative(entry.path(), cache).generic_string()] = kelva_fixtures::read_file(entry.path());
        return out;
    }
};

}  // namespace

TEST(WorldExportOutput, TheSixOutputsAreTheSameAcrossRunsAndAcrossInstallOrders) {
    Demo forward;
    Demo reversed({.reverse_order = true});
    for (const Demo* demo : {&forward, &reversed}) {
        auto r = demo->run({"--export-scene", "--scene", "1"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const auto written = forward.files();
    for (const char* file : {"1.glb", "1.scripts", "1.animations", "1.environment", "1.player"})
        EXPECT_TRUE(written.contains(file)) << file;
    EXPECT_TRUE(std::any_of(written.begin(), written.end(),
                            [](const auto& f) { return f.first.rfind("1.player-models/", 0) == 0; }));
    const auto other = reversed.files();
    ASSERT_EQ(written.size(), other.size());
    for (const auto& [path, bytes] : written) {
        ASSERT_TRUE(other.contains(path)) << path;
        EXPECT_TRUE(other.at(path) == bytes) << path << " differs between the two installs";
    }

    // Once more into the same cache: the same bytes, and no file written again.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (const auto& [path, bytes] : written) fs::last_write_time(forward.cache / path, past);
    auto again = forward.run({"--export-scene", "--scene", "1"});
    ASSERT_EQ(again.status, 0) << again.err;
    const auto rerun = forward.files();
    ASSERT_EQ(rerun.size(), written.size());
    for (const auto& [path, bytes] : written) {
        EXPECT_TRUE(rerun.at(path) == bytes) << path;
        EXPECT_EQ(fs::last_write_time(forward.cache / path), past) << path << " was written again";
    }
}

TEST(WorldExportOutput, AllWorldsPrintsALinePerWorldAliasesTheMapStemAndNamesTheBrokenWorldLast) {
    Demo demo({.second_world = true, .broken_world = true});
    auto r = demo.run({"--export-all-worlds"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("world 1: ISLAND.KVX -> " + (demo.cache / "1.glb").string() + "\n" +
                         "world 2: ISLAND.KVX -> " + (demo.cache / "2.glb").string() + "\n"),
              std::string::npos)
        << r.out;
    const auto last_line = r.err.find_last_of('\n', r.err.size() - 2);
    const std::string tail = r.err.substr(last_line == std::string::npos ? 0 : last_line + 1);
    EXPECT_NE(tail.find("world 3: "), std::string::npos) << r.err;
    // The stem's files are world 1's, under the upper-case stem; world 2 shares the stem and gets none.
    const auto files = demo.files();
    for (const char* ext : {".glb", ".animations", ".scripts", ".player", ".environment"}) {
        ASSERT_TRUE(files.contains(std::string("ISLAND") + ext)) << ext;
        EXPECT_TRUE(files.at(std::string("ISLAND") + ext) == files.at(std::string("1") + ext)) << ext;
        EXPECT_FALSE(files.at(std::string("2") + ext).empty()) << ext;
    }
    EXPECT_FALSE(files.contains("3.glb"));
}
