// labels: export launch
// The --export-startup job's order, its read-back of the menu book and its stop at the first failure.
#include <gtest/gtest.h>

#include "assets/menu/book.hpp"
#include "base/json_record.hpp"
#include "fixtures/tools.hpp"
#include "main/run.hpp"

namespace fs = std::filesystem;
using kelva_assets::install::GameInstall;
using kelva_base::Error;
using kelva_base::Status;
using kelva_fixtures::TempDir;

namespace {

using Log = std::vector<std::string>;

kelva::StartupExports::Step stub(Log& log, std::string name, Status result = {}) {
    return [&log, name, result](const GameInstall&, const fs::path&) {
        log.push_back(name);
        return result;
    };
}

// Every step only records itself; the menu step leaves a book naming world 7.
kelva::StartupExports recorded(Log& log) {
    kelva::StartupExports e;
    e.movies = stub(log, "movies");
    e.menu = [&log](const GameInstall&, const fs::path& cache) -> Status {
        log.push_back("menu");
        kelva_assets::menu::MenuAsset book;
        book.new_game.world = 7;
        kelva_fixtures::write_file(cache / "menu" / "book.menu", kelva_base::json::to_compact(book));
        return {};
    };
    e.hud = stub(log, "hud");
    e.world = [&log](const GameInstall&, std::string_view world, const fs::path& scene) -> Status {
        log.push_back(std::string("world ") + std::string(world) + " " + scene.filename().string());
        return {};
    };
    e.art = stub(log, "art");
    return e;
}

}  // namespace

TEST(ExportStartupJob, StepsRunInOrderAndTheFirstFailureEndsTheJob) {
    TempDir dir;
    const GameInstall install{dir / "game"};
    {
        Log log;
        ASSERT_TRUE(kelva::export_startup_job(install, dir / "cache", recorded(log)).ok());
        EXPECT_EQ(log, (Log{"movies", "menu", "hud", "world 7 7.glb", "art"}));
    }
    struct Case {
        const char* failing;
        Log ran;
    };
    const Case cases[] = {
        {"movies", {"movies"}},
        {"menu", {"movies", "menu"}},
        {"hud", {"movies", "menu", "hud"}},
        {"world", {"movies", "menu", "hud", "world"}},
        {"art", {"movies", "menu", "hud", "world 7 7.glb", "art"}},
    };
    for (const auto& c : cases) {
        TempDir cache;
        Log log;
        auto steps = recorded(log);
        const Status failure = Error(std::string("no ") + c.failing);
        const std::string name = c.failing;
        if (name == "movies") steps.movies = stub(log, "movies", failure);
        if (name == "menu") steps.menu = stub(log, "menu", failure);
        if (name == "hud") steps.hud = stub(log, "hud", failure);
        if (name == "world")
            steps.world = [&log, failure](const GameInstall&, std::string_view, const fs::path&) {
                log.push_back("world");
                return failure;
            };
        if (name == "art") steps.art = stub(log, "art", failure);
        auto r = kelva::export_startup_job(install, cache.path(), steps);
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_EQ(r.error().message(), "no " + name);
        EXPECT_EQ(log, c.ran) << name;
    }
}

TEST(ExportStartupJob, TheMenuBookIsReadBackBeforeTheWorld) {
    TempDir dir;
    const GameInstall install{dir / "game"};
    const fs::path book = dir.path() / "menu" / "book.menu";
    {
        Log log;
        auto steps = recorded(log);
        steps.menu = stub(log, "menu");  // writes no book
        auto r = kelva::export_startup_job(install, dir.path(), steps);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), "reading " + book.string() + ": the file does not exist");
        EXPECT_EQ(log, (Log{"movies", "menu", "hud"}));
    }
    {
        kelva_fixtures::write_file(book, "{\"version\":17}");
        Log log;
        auto steps = recorded(log);
        steps.menu = stub(log, "menu");
        auto r = kelva::export_startup_job(install, dir.path(), steps);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().message().starts_with("decoding " + book.string() + ": ")) << r.error().message();
        EXPECT_EQ(log, (Log{"movies", "menu", "hud"}));
    }
}
