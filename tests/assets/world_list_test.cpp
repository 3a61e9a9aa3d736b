// labels: ini
#include "assets/scene/world_list.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fixtures/install_layout.hpp"
#include "fixtures/tools.hpp"
#include "fixtures/world_ini_writer.hpp"

using namespace kelva_assets::scene;
using kelva_fixtures::TempDir;
using kelva_fixtures::WorldIniWriter;

namespace {

WorldIni sample_list() {
    WorldIniWriter w;
    w.world(7, "maps/island.kvx", "I.COL").world(3, "MAPS\\Island.KVX", "I.COL").world(12, "cave.kvx", "C.COL");
    w.world(20, "x7a.kvx", "C.COL");
    return olvex::import::world_ini::parse_world_ini(w.text());
}

}  // namespace

TEST(WorldList, SceneResolution) {
    const WorldIni worlds = sample_list();
    struct Case {
        const char* scene;
        std::optional<std::uint32_t> id;
        const char* error;
    };
    const Case cases[] = {
        {"007", 7, nullptr},
        {"7", 7, nullptr},
        {"ISLAND", 3, nullptr},
        {"island", 3, nullptr},
        {"Cave", 12, nullptr},
        {"x7a", 20, nullptr},
        {"7a", std::nullopt, "no world 7a in WORLD.INI"},
        {"8", std::nullopt, "no world 8 in WORLD.INI"},
        {"4294967296", std::nullopt, "no world 4294967296 in WORLD.INI"},
        {"7-a", std::nullopt, "scene must be a WORLD.INI ID or map stem"},
        {"", std::nullopt, "scene must be a WORLD.INI ID or map stem"},
        {"../x", std::nullopt, "scene must be a WORLD.INI ID or map stem"},
        {"isl and", std::nullopt, "scene must be a WORLD.INI ID or map stem"},
    };
    for (const auto& c : cases) {
        const auto r = resolve_scene_id(worlds, c.scene);
        if (c.id) {
            ASSERT_TRUE(r.ok()) << c.scene << ": " << r.error().message();
            EXPECT_EQ(r->id, *c.id) << c.scene;
        } else {
            ASSERT_FALSE(r.ok()) << c.scene;
            EXPECT_EQ(r.error().message(), c.error) << c.scene;
        }
    }
}

TEST(WorldList, ListingAndPicker) {
    TempDir dir;
    WorldIniWriter w;
    w.world(0, "islandmap.kvx", "P.COL").world(1, "MAPS\\ISLANDMAP.KVX", "P.COL").world(2, "islandmap.kvx", "P.COL");
    w.world(10, "maps/IslandMap.kvx", "P.COL").world(4, "cave.kvx", "C.COL");
    kelva_fixtures::write_minimal_install(dir.path(), w.text(), {"islandmap.kvx", "Cave.KVX"});

    const auto names = list_worlds(dir.path());
    ASSERT_TRUE(names.ok()) << names.error().message();
    // The located file's stem, upper-cased; digits sort before letters, 10 before 2.
    EXPECT_EQ(*names, (std::vector<std::string>{"0", "1", "10", "2", "4", "CAVE", "ISLANDMAP"}));

    const auto picker = world_picker_entries(dir.path());
    ASSERT_TRUE(picker.ok()) << picker.error().message();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"0", "ISLANDMAP"}, {"1", "ISLANDMAP"}, {"2", "ISLANDMAP"}, {"4", "CAVE"}, {"10", "ISLANDMAP"}};
    EXPECT_EQ(*picker, expected);

    EXPECT_EQ(*resolve_world(dir.path(), "cave"), 4u);
    const auto map = resolve_map_file(dir.path(), "MAPS\\CAVE.kvx");
    ASSERT_TRUE(map.ok());
    EXPECT_EQ(map->filename(), "Cave.KVX");
}

TEST(WorldList, Failures) {
    TempDir none;
    EXPECT_EQ(load_world_ini(none.path()).error().message(), "missing WORLD.INI");
    EXPECT_EQ(list_worlds(none.path()).error().message(), "missing WORLD.INI");

    TempDir lower;
    std::filesystem::create_directories(lower.path() / "maps");
    kelva_fixtures::write_file(lower.path() / "world.ini", "world_map[1]=a.kvx\nworld_palette[1]=p\n");
    kelva_fixtures::write_file(lower.path() / "maps" / "A.KVX", "");
    EXPECT_EQ(*list_worlds(lower.path()), (std::vector<std::string>{"1", "A"}));

    TempDir missing_map;
    kelva_fixtures::write_minimal_install(missing_map.path(), "world_map[1]=gone.kvx\nworld_palette[1]=p\n", {});
    EXPECT_EQ(list_worlds(missing_map.path()).error().message(), "missing map gone.kvx");
    // A map value naming folders outside "maps" still only matches names listed there.
    TempDir escape;
    kelva_fixtures::write_minimal_install(escape.path(), "world_map[1]=../WORLD.INI\nworld_palette[1]=p\n", {});
    EXPECT_EQ(list_worlds(escape.path()).error().message(), "missing map ../WORLD.INI");
    TempDir dots;
    kelva_fixtures::write_minimal_install(dots.path(), "world_map[1]=maps/..\nworld_palette[1]=p\n", {});
    EXPECT_EQ(world_picker_entries(dots.path()).error().message(), "world 1: invalid map maps/..");
    TempDir trailing;
    kelva_fixtures::write_minimal_install(trailing.path(), "world_map[1]=maps/\nworld_palette[1]=p\n", {});
    EXPECT_EQ(world_picker_entries(trailing.path()).error().message(), "world 1: invalid map maps/");
    EXPECT_EQ(list_worlds(trailing.path()).error().message(), "missing map maps/");

    TempDir bad_text;
    kelva_fixtures::write_minimal_install(bad_text.path(), "world_map[1]=\xFF.kvx\n", {});
    EXPECT_FALSE(load_world_ini(bad_text.path()).ok());

    TempDir empty;
    kelva_fixtures::write_minimal_install(empty.path(), "; no worlds\n", {});
    EXPECT_TRUE(list_worlds(empty.path())->empty());

    // A WORLD.INI that cannot be read as a file is an error, never a crash;
    // an absurdly large one is refused before it is read.
    TempDir folder;
    kelva_fixtures::make_install_layout(folder.path());
    std::filesystem::create_directory(folder.path() / "WORLD.INI");
    const auto as_folder = load_world_ini(folder.path());
    ASSERT_FALSE(as_folder.ok());
    EXPECT_EQ(as_folder.error().chained(), "reading " + (folder.path() / "WORLD.INI").string() + ": Is a directory");
    TempDir huge;
    kelva_fixtures::write_minimal_install(huge.path(), "", {});
    std::filesystem::resize_file(huge.path() / "WORLD.INI", std::uintmax_t{1} << 30);  // sparse
    const auto too_large = list_worlds(huge.path());
    ASSERT_FALSE(too_large.ok());
    EXPECT_EQ(too_large.error().chained(),
              "reading " + (huge.path() / "WORLD.INI").string() + ": file is too large (limit 67108864 bytes)");
}

TEST(WorldList, IdsSortAsTextAndMergeWithStems) {
    TempDir dir;
    WorldIniWriter w;
    for (std::uint32_t id : {4294967295u, 0u, 9u, 10u, 100u, 42u, 5u, 1000000000u}) w.world(id, "42.kvx", "P.COL");
    w.world(7, "zeta.kvx", "P.COL").world(8, "7.kvx", "P.COL");
    kelva_fixtures::write_minimal_install(dir.path(), w.text(), {"42.kvx", "zeta.kvx", "7.kvx"});
    const auto names = list_worlds(dir.path());
    ASSERT_TRUE(names.ok()) << names.error().message();
    // A stem equal to an id is listed once.
    EXPECT_EQ(*names, (std::vector<std::string>{"0", "10", "100", "1000000000", "42", "4294967295", "5", "7", "8", "9",
                                                "ZETA"}));
}

TEST(WorldList, HostileWorldIni) {
    // A FIFO in the file's place is refused at once: opening it for reading would wait for a writer.
    TempDir fifo;
    kelva_fixtures::make_install_layout(fifo.path());
    ASSERT_EQ(::mkfifo((fifo.path() / "world.ini").c_str(), 0600), 0);
    const auto piped = load_world_ini(fifo.path());
    ASSERT_FALSE(piped.ok());
    EXPECT_EQ(piped.error().chained(), "reading " + (fifo.path() / "world.ini").string() + ": not a regular file");

    TempDir bad_text;
    kelva_fixtures::write_minimal_install(bad_text.path(), "world_map[1]=\xFF.kvx\n", {});
    EXPECT_EQ(load_world_ini(bad_text.path()).error().chained(),
              "reading " + (bad_text.path() / "WORLD.INI").string() + ": stream did not contain valid UTF-8");

    // A huge map value is echoed cut short.
    TempDir long_value;
    const std::string map(1u << 20, 'm');
    kelva_fixtures::write_minimal_install(long_value.path(), "world_map[1]=" + map + "\nworld_palette[1]=p\n", {});
    const auto missing = list_worlds(long_value.path());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().chained(), "missing map " + map.substr(0, 256) + "\u2026");
}

namespace {

kelva_fixtures::CommandResult run_kelva(const std::filesystem::path& install, const TempDir& state) {
    return kelva_fixtures::run_command({KELVA_BINARY, "--list-worlds", "--install", install.string()}, {},
                                       {"KELVA_CONFIG_DIR=" + (state.path() / "config").string(),
                                        "KELVA_LOG_DIR=" + (state.path() / "logs").string()});
}

}  // namespace

TEST(WorldList, KelvaListWorldsPrintsTheArray) {
    TempDir install, state;
    WorldIniWriter w;
    w.world(0, "islandmap.kvx", "P.COL").world(1, "islandmap.kvx", "P.COL").world(2, "maps\\islandmap.kvx", "P.COL");
    w.world(10, "ISLANDMAP.KVX", "P.COL");
    kelva_fixtures::write_minimal_install(install.path(), w.text(), {"islandmap.kvx"});
    const auto r = run_kelva(install.path(), state);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[\"0\",\"1\",\"10\",\"2\",\"ISLANDMAP\"]\n");

    TempDir empty_install;
    kelva_fixtures::write_minimal_install(empty_install.path(), "", {});
    const auto empty = run_kelva(empty_install.path(), state);
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "[]\n");

    TempDir broken;
    kelva_fixtures::write_minimal_install(broken.path(), "world_map[5]=lost.kvx\nworld_palette[5]=p\n", {});
    const auto failed = run_kelva(broken.path(), state);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("Error: missing map lost.kvx"), std::string::npos) << failed.err;

    // A NUL or a terminal escape in the echoed value is written escaped, and nothing after it is lost.
    TempDir odd;
    kelva_fixtures::write_minimal_install(odd.path(), std::string("world_map[5]=lo\0st\x1b[2J.kvx\nworld_palette[5]=p\n", 46),
                                          {});
    const auto escaped = run_kelva(odd.path(), state);
    EXPECT_EQ(escaped.status, 1);
    EXPECT_NE(escaped.err.find("Error: missing map lo\\x00st\\x1b[2J.kvx\n"), std::string::npos) << escaped.err;
}
