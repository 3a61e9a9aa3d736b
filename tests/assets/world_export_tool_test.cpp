// labels: export tool
// The world geometry scenes of the demo install pass the Khronos validator.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/scene/world_export.hpp"
#include "fixtures/demo_install.hpp"
#include "fixtures/glb_validator.hpp"
#include "fixtures/memory_source.hpp"

TEST(WorldSceneFiles, KhronosValidatorFindsNoErrors) {
    KELVA_REQUIRE_GLB_VALIDATOR();
    auto files = kelva_fixtures::demo_install_files({.second_world = true});
    std::sort(files.begin(), files.end());
    kelva_fixtures::MemorySource source;
    for (auto& [name, bytes] : files) source.add(name, std::string(bytes.begin(), bytes.end()));
    for (const char* world : {"1", "2"}) {  // with terrain, and with the map's lights
        auto geometry = kelva_assets::scene::export_world_geometry(source, world);
        ASSERT_TRUE(geometry) << world << ": " << geometry.error().chained();
        auto report = kelva_fixtures::validate_glb(geometry->scene);
        ASSERT_TRUE(report) << world;
        EXPECT_EQ(report->errors, 0) << world << ": " << report->report;
    }
}
