// labels: worlddocs
#include <gtest/gtest.h>

#include "assets/player_export/collision_model.hpp"
#include "fixtures/rob_writer.hpp"
#include "fixtures/world_builder.hpp"

namespace pe = kelva_assets::player_export;
namespace reg = olvex::import::original_registry;
namespace fx = kelva_fixtures;
using olvex::import::GameFileKind;

namespace {

std::string chain(const kelva_base::Error& e) {
    std::string out = e.message();
    for (const auto& c : e.causes()) out += ": " + c;
    return out;
}

}  // namespace

TEST(StaticModels, FromArchiveOrExternalFile) {
    const auto quad = fx::quad_strip_model(2, 12, 1, 9);
    const auto other = fx::quad_strip_model(3, 12, 1, 9);
    fx::RobFields layout;
    layout.segments = {
        {.name = "rock", .type = 0, .data = quad, .attribute16 = 6},
        {.name = "ROCK", .type = 0, .data = other, .attribute16 = 9},  // second of the name: unused
        {.name = "BOULDER", .type = 256, .data = other},
        {.name = "GUARD", .type = 512},
        {.name = "GHOST", .type = 512},
        {.name = "LOST", .type = 512},
        {.name = "EMPTY", .type = 0},
        {.name = "ODD", .type = 7, .data = quad},
    };
    const auto archive = olvex::import::rob::parse_rob(fx::write_rob(layout));
    ASSERT_TRUE(archive) << archive.error().display();
    const auto segments = pe::segment_map(*archive);

    reg::OriginalRegistry registry;
    registry.root = "/install";
    // Two 3DC files of one name: the one under fxart is taken.
    registry.entries["GUARD"] = {"GUARD", "/install/3dart/guard.3dc", GameFileKind::Model3dc, quad};
    registry.entries["GUARD#1"] = {"GUARD", "/install/fxart/GUARD.3DC", GameFileKind::Model3dc, other};
    registry.entries["GHOST"] = {"GHOST", "/install/3dart/GHOST.3DC", GameFileKind::Model3dc, std::nullopt};

    const auto rock = pe::load_static_model(segments, "maps/TOWN.ROB", "ROCK", registry);
    ASSERT_TRUE(rock) << chain(rock.error());
    EXPECT_EQ(rock->flags, 6);
    EXPECT_EQ(rock->faces.size(), 2u);
    EXPECT_EQ(pe::load_static_model(segments, "maps/TOWN.ROB", "BOULDER", registry)->faces.size(), 3u);
    const auto guard = pe::load_static_model(segments, "maps/TOWN.ROB", "GUARD", registry);
    ASSERT_TRUE(guard) << chain(guard.error());
    EXPECT_EQ(guard->faces.size(), 3u);

    struct Case {
        const char* name;
        const char* message;
    };
    for (const Case& c : {Case{"NOSUCH", "maps/TOWN.ROB: missing named model NOSUCH"},
                          Case{"rock", "maps/TOWN.ROB: missing named model rock"},  // names are upper case
                          Case{"GHOST", "/install/3dart/GHOST.3DC: collision model bytes absent"},
                          Case{"LOST", "model LOST: missing external 3DC"},
                          Case{"EMPTY", "model EMPTY: unsupported ROB segment type 0"},
                          Case{"ODD", "model ODD: unsupported ROB segment type 7"}}) {
        const auto got = pe::load_static_model(segments, "maps/TOWN.ROB", c.name, registry);
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(chain(got.error()), c.message);
    }
}
