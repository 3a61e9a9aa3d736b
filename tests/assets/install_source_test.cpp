// labels: launch
#include <gtest/gtest.h>

#include "assets/source/install_source.hpp"
#include "fixtures/install_layout.hpp"
#include "fixtures/tools.hpp"

using namespace kelva_assets::source;
using kelva_fixtures::make_install_layout;
namespace fs = std::filesystem;

namespace {

fs::path canon(const fs::path& p) { return fs::canonical(p); }

std::string message(const kelva_base::Result<fs::path>& r) { return r.ok() ? std::string() : r.error().message(); }

}  // namespace

TEST(InstallCheck, EntriesOfAnyKind) {
    kelva_fixtures::TempDir tmp;
    fs::path root = tmp / "game";
    fs::create_directories(root / "TOLV.EXE");  // a folder named like the executable counts
    kelva_fixtures::write_file(root / "fxart", "");  // and a file named like a folder
    fs::create_directories(root / "maps");
    auto r = is_install(root);
    ASSERT_TRUE(r.ok()) << message(r);
    EXPECT_EQ(*r, canon(root));

    fs::remove_all(root / "maps");
    EXPECT_EQ(message(is_install(root)), canon(root).string() + ": missing maps; select your original Saltmere installation");
    EXPECT_EQ(message(is_install(tmp / "absent")), (tmp / "absent").string() + ": No such file or directory");
}

TEST(InstallCandidates, UpwardAndDownwardSearch) {
    kelva_fixtures::TempDir tmp;
    fs::path store = tmp / "store";
    // Every sub-folder form below the store folder resolves.
    for (const char* sub : {"Saltmere", "app/Saltmere", "Saltmere/Saltmere", "Saltmere/app/Saltmere"}) {
        fs::remove_all(store);
        fs::path root = make_install_layout(store / sub);
        auto r = install_candidates(store);
        ASSERT_TRUE(r.ok()) << sub << ": " << message(r);
        EXPECT_EQ(*r, canon(root)) << sub;
    }
    // A folder deep inside the install resolves to the install (upward pass).
    fs::remove_all(store);
    fs::path root = make_install_layout(store / "Saltmere");
    fs::create_directories(root / "maps" / "sub");
    EXPECT_EQ(*install_candidates(root / "maps" / "sub"), canon(root));
    // A sibling of the install folder finds it through its parent's sub-folders.
    fs::create_directories(store / "other");
    EXPECT_EQ(*install_candidates(store / "other"), canon(root));
}

TEST(InstallCandidates, Failures) {
    kelva_fixtures::TempDir tmp;
    auto missing = install_candidates(tmp / "absent");
    EXPECT_EQ(message(missing), (tmp / "absent").string() +
                                    ": No such file or directory; provide --install PATH pointing to your Saltmere installation");
    fs::create_directories(tmp / "empty");
    auto none = install_candidates(tmp / "empty");
    ASSERT_FALSE(none.ok());
    const std::string base = canon(tmp / "empty").string();
    EXPECT_EQ(none.error().message().rfind(base + ": game files not found; expected fxart, maps and TOLV.EXE; provide "
                                                  "--install PATH or SALTMERE_DIR. Searched: " +
                                               base + ", " + base + "/Saltmere, " + base + "/saltmere, " + base +
                                               "/app/Saltmere, " + base + "/Saltmere/Saltmere, " + base +
                                               "/Saltmere/app/Saltmere, ",
                                           0),
              0u);
    EXPECT_NE(none.error().message().find(", /, /Saltmere, /saltmere, /app/Saltmere, /Saltmere/Saltmere, "
                                          "/Saltmere/app/Saltmere"),
              std::string::npos);
}

TEST(FindInstall, SourcesInOrder) {
    kelva_fixtures::TempDir tmp;
    fs::path home = tmp / "home";
    fs::path gog = make_install_layout(home / "GOG Games/Saltmere");
    // Store folder under HOME.
    SearchEnvironment env{std::nullopt, home.string(), std::nullopt};
    EXPECT_EQ(*find_install(std::nullopt, env), canon(gog));
    // A given folder is final, even when wrong.
    EXPECT_FALSE(find_install(tmp / "absent", env).ok());
    // SALTMERE_DIR is final too, even when an install exists under HOME.
    env.saltmere_dir = (tmp / "absent").string();
    EXPECT_EQ(message(find_install(std::nullopt, env)),
              (tmp / "absent").string() + ": No such file or directory; provide --install PATH pointing to your Saltmere installation");
    // Nothing anywhere: the list of bases as built.
    SearchEnvironment bare{std::nullopt, std::nullopt, std::nullopt};
    fs::path cwd = fs::current_path();
    fs::current_path(tmp.path());
    auto r = find_install(std::nullopt, bare);
    bare.home = "/nowhere";
    bare.system_drive = "Q:";
    auto r2 = find_install(std::nullopt, bare);
    fs::current_path(cwd);
    EXPECT_EQ(message(r), "game files not found; provide --install PATH or SALTMERE_DIR. Searched: saltmere, Saltmere");
    EXPECT_EQ(message(r2),
              "game files not found; provide --install PATH or SALTMERE_DIR. Searched: saltmere, Saltmere, "
              "/nowhere/GOG Games/Saltmere, /nowhere/GOG Games/Saltmere/app/Saltmere, Q:/GOG Games/Saltmere");
}

TEST(CacheCheck, Table) {
    kelva_fixtures::TempDir tmp;
    fs::path install = canon(make_install_layout(tmp / "game"));
    fs::create_directories(tmp / "outside");
    fs::create_symlink(install / "maps", tmp / "link-in");

    auto ok = validate_cache_dir(install, tmp / "outside" / "a" / "b");
    ASSERT_TRUE(ok.ok()) << message(ok);
    EXPECT_EQ(*ok, canon(tmp / "outside") / "a" / "b");
    // A sibling whose name only begins with the install's name is outside.
    EXPECT_TRUE(validate_cache_dir(install, tmp / "game2" / "cache").ok());
    // The folder above the install is outside.
    EXPECT_TRUE(validate_cache_dir(install, tmp.path()).ok());

    struct Case {
        fs::path path;
        std::string message;
    } cases[] = {
        {"", "cannot make an empty path absolute"},
        {tmp / "outside" / ".." / "x", "cache path must not contain parent traversal"},
        {install, "cache must be outside the original install: " + install.string()},
        {install / "new" / "cache", "cache must be outside the original install: " + (install / "new" / "cache").string()},
        {tmp / "link-in" / "cache",
         "cache must be outside the original install: " + (install / "maps" / "cache").string()},
    };
    for (const auto& c : cases) EXPECT_EQ(message(validate_cache_dir(install, c.path)), c.message) << c.path;
}
