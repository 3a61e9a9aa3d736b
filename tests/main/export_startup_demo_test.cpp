// labels: export launch slow
// The --export-startup job with its real exports on the demo install.
#include <gtest/gtest.h>

#include "fixtures/demo_install.hpp"
#include "fixtures/tools.hpp"
#include "main/run.hpp"

namespace fs = std::filesystem;
using kelva_assets::install::GameInstall;
using kelva_fixtures::TempDir;

TEST(ExportStartupJob, OnTheDemoInstallEveryExportWritesItsFiles) {
    TempDir dir;
    const fs::path root = dir / "game";
    ASSERT_TRUE(kelva_fixtures::write_demo_install(root));
    const GameInstall install{root};
    const fs::path cache = dir / "cache";
    std::vector<std::string> log;
    auto steps = kelva::default_startup_exports();
    // A step that succeeds stands in for the HUD export.
    steps.hud = [&log](const GameInstall&, const fs::path&) -> kelva_base::Status {
        log.push_back("hud");
        return {};
    };
    auto r = kelva::export_startup_job(install, cache, steps);
    ASSERT_TRUE(r.ok()) << r.error().chained();
    EXPECT_EQ(log, std::vector<std::string>{"hud"});
    for (const char* file : {"movies", "menu/book.menu", "menu/font.ttf", "1.glb", "1.scripts", "startup/title.png"})
        EXPECT_TRUE(fs::exists(cache / file)) << file;
}
