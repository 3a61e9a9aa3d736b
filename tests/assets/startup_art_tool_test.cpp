// labels: startupart assets tool
// Every start-up picture written into a cache folder on disk passes pngcheck.
#include <gtest/gtest.h>

#include "assets/startup/startup_art.hpp"
#include "fixtures/startup_art.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/install_layout.hpp"
#include "fixtures/tools.hpp"

using namespace kelva_assets::startup;
using namespace startup_fixture;

namespace {

TEST(StartupArtTools, AllPicturesPassPngcheck) {
    KELVA_REQUIRE_TOOL("pngcheck");
    kelva_fixtures::TempDir store;
    kelva_fixtures::TempDir cache;
    kelva_fixtures::InstallBuilder b(store.path());
    kelva_fixtures::make_install_layout(b.root());
    for (const auto& [name, bytes] : startup_files(true)) b.file(name, bytes);
    const auto done = export_startup(b.root(), cache.path());
    ASSERT_TRUE(done.ok()) << done.error().chained();

    std::vector<std::string> argv{"pngcheck", "-q"};
    for (const auto& entry : std::filesystem::directory_iterator(cache / "startup"))
        if (entry.path().extension() == ".png") argv.push_back(entry.path().string());
    ASSERT_EQ(argv.size(), 2u + 228u);
    const auto r = kelva_fixtures::run_command(argv);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(cache / "startup/source.txt"));
}

}  // namespace
