// labels: launch
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

#include "app/local_state.hpp"
#include "fixtures/tools.hpp"

using namespace kelva_app;
namespace fs = std::filesystem;

TEST(LocalStateDirs, ResolutionOrder) {
    LocalStateInputs in;
    in.home = "/home/p";
    // Per-user folders with the usual defaults.
    auto d = resolve_local_state_dirs(in);
    EXPECT_EQ(d.root, fs::path("/home/p/.config/kelva"));
    EXPECT_EQ(d.cache, fs::path("/home/p/.cache/kelva"));
    EXPECT_EQ(d.logs, fs::path("/home/p/.local/state/kelva/logs"));
    EXPECT_EQ(d.screenshots, fs::path("/home/p/.local/state/kelva/screenshots"));
    // XDG variables win over the defaults; relative ones are ignored.
    in.xdg_config_home = "/x/config";
    in.xdg_cache_home = "relative";
    d = resolve_local_state_dirs(in);
    EXPECT_EQ(d.root, fs::path("/x/config/kelva"));
    EXPECT_EQ(d.cache, fs::path("/home/p/.cache/kelva"));
    // An existing game-config folder wins over them.
    in.game_config_dir_exists = true;
    d = resolve_local_state_dirs(in);
    EXPECT_EQ(d.root, fs::path("game-config"));
    EXPECT_EQ(d.cache, fs::path("game-config/cache"));
    EXPECT_EQ(d.logs, fs::path("game-config/logs"));
    // KELVA_CONFIG_DIR wins over everything, unless empty.
    in.kelva_config_dir = "/state";
    EXPECT_EQ(resolve_local_state_dirs(in).root, fs::path("/state"));
    EXPECT_EQ(resolve_local_state_dirs(in).cache, fs::path("/state/cache"));
    in.kelva_config_dir = "";
    EXPECT_EQ(resolve_local_state_dirs(in).root, fs::path("game-config"));
    // Nothing usable at all: game-config.
    EXPECT_EQ(resolve_local_state_dirs(LocalStateInputs{}).root, fs::path("game-config"));
}

TEST(LocalStateFiles, ReadMissingWriteNestedReplace) {
    kelva_fixtures::TempDir tmp;
    auto missing = read_local_state_file(tmp / "nope.json");
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->has_value());

    fs::path nested = tmp.path() / "a" / "b" / "f.json";
    ASSERT_TRUE(write_local_state_file(nested, "first").ok());
    ASSERT_TRUE(write_local_state_file(nested, "second").ok());
    auto back = read_local_state_file(nested);
    ASSERT_TRUE(back.ok() && back->has_value());
    EXPECT_EQ(**back, "second");
    // No temporary file is left beside it.
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(nested.parent_path())) (void)e, ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(LocalStateFiles, Errors) {
    kelva_fixtures::TempDir tmp;
    kelva_fixtures::write_file(tmp / "file", "x");
    // A parent that is a regular file cannot be created.
    auto w = write_local_state_file(tmp.path() / "file" / "child.json", "x");
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().message(), "writing " + (tmp.path() / "file" / "child.json").string());
    ASSERT_FALSE(w.error().causes().empty());
    EXPECT_EQ(w.error().causes()[0], "creating local state directory " + (tmp.path() / "file").string());
    // Reading a folder fails with the path named.
    auto r = read_local_state_file(tmp.path());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "reading " + tmp.path().string());
}

TEST(LocalStateFiles, FailedWriteKeepsOldContent) {
    kelva_fixtures::TempDir tmp;
    fs::path dir = tmp.path() / "d";
    ASSERT_TRUE(write_local_state_file(dir / "f", "old").ok());
    // A file-size limit makes the write of the new content fail part way, as a full disk would.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old_limit {};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto st = write_local_state_file(dir / "f", std::string(4096, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message(), "writing " + (dir / "f").string());
    EXPECT_EQ(kelva_fixtures::read_file(dir / "f"), "old");
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(dir)) (void)e, ++entries;
    EXPECT_EQ(entries, 1u) << "the temporary file is removed";
}
