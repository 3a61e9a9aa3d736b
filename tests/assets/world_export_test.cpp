// labels: export
// The world export: the driver's reports and failures, the world geometry
// step's look-ups and diagnostics, the entry's checks and the export of all worlds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "assets/scene/world_export.hpp"
#include "fixtures/demo_install.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"
#include "fixtures/world_builder.hpp"

namespace fs = std::filesystem;
using namespace kelva_assets::scene;
using kelva_assets::source::ExportDiagnostic;
using kelva_fixtures::MemoryOutput;
using kelva_fixtures::MemorySource;
using kelva_fixtures::RefusingOutput;
using kelva_fixtures::TempDir;

namespace {

// The demo install in memory, sorted by path as the install index is.
MemorySource demo_source(const kelva_fixtures::DemoOptions& options = {}) {
    auto files = kelva_fixtures::demo_install_files(options);
    std::sort(files.begin(), files.end());
    MemorySource source;
    for (auto& [name, bytes] : files) source.add(name, std::string(bytes.begin(), bytes.end()));
    return source;
}

struct Report {
    std::uint32_t step, total;
    std::string label;
    bool operator==(const Report&) const = default;
};

struct Watch {
    std::vector<Report> reports;
    std::vector<std::pair<std::size_t, ExportDiagnostic>> diagnostics;  // (reports seen so far, record)
    WorldExportSource source(const kelva_assets::source::OriginalSource& install) {
        return WorldExportSource(
            install, [this](std::uint32_t s, std::uint32_t t, std::string_view l) { reports.push_back({s, t, std::string(l)}); },
            [this](ExportDiagnostic d) { diagnostics.emplace_back(reports.size(), std::move(d)); });
    }
};

kelva_base::Status write_text(kelva_assets::source::ExportOutput& out, const std::string& path, const std::string& text) {
    return out.write(path, kelva_base::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string with_extension(std::string_view scene_file, const char* extension) {
    return fs::path(scene_file).replace_extension(extension).generic_string();
}

// Stand-ins for the later steps: each writes its documents (naming the world
// it was given), or fails when it is the chosen one.
LaterSteps writing_steps(int failing = 0) {
    LaterSteps steps;
    using kelva_assets::animation_export::AnimationExportResult;
    steps.animations = [failing](const kelva_assets::source::OriginalSource&, const WorldGeometry& g,
                                 std::string_view scene,
                                 kelva_assets::source::ExportOutput& out) -> kelva_base::Result<AnimationExportResult> {
        if (failing == 2) return kelva_base::Error("animations failed");
        KELVA_TRY(write_text(out, with_extension(scene, ".scripts"), "scripts of " + std::to_string(g.world.id)));
        KELVA_TRY(write_text(out, with_extension(scene, ".animations"), "animations of " + std::to_string(g.world.id)));
        return AnimationExportResult{"fxart/ISLAND.ROB", {"SWORD"}};
    };
    steps.actor_models = [failing](const kelva_assets::source::OriginalSource&, WorldGeometry&,
                                   const AnimationExportResult& scripts, std::string_view scene,
                                   kelva_assets::source::ExportOutput& out)
        -> kelva_base::Result<std::map<std::string, float>> {
        if (failing == 3) return kelva_base::Error("actor models failed");
        if (scripts.weapon_archive != "fxart/ISLAND.ROB") return kelva_base::Error("weapon archive not handed on");
        KELVA_TRY(write_text(out, with_extension(scene, ".player-models") + "/PLAYER.glb", "model"));
        return std::map<std::string, float>{{"PLAYER", 1.5f}};
    };
    steps.environment = [failing](const kelva_assets::source::OriginalSource&, const WorldGeometry& g,
                                  std::string_view scene, kelva_assets::source::ExportOutput& out) -> kelva_base::Status {
        if (failing == 4) return kelva_base::Error("environment failed");
        return write_text(out, with_extension(scene, ".environment"), "environment of " + std::to_string(g.world.id));
    };
    steps.player = [failing](const kelva_assets::source::OriginalSource&, const WorldGeometry& g,
                             const std::map<std::string, float>& radii, std::string_view scene,
                             kelva_assets::source::ExportOutput& out) -> kelva_base::Status {
        if (failing == 5) return kelva_base::Error("player failed");
        if (radii.at("PLAYER") != 1.5f) return kelva_base::Error("radii not handed on");
        return write_text(out, with_extension(scene, ".player"), "player of " + std::to_string(g.world.id));
    };
    return steps;
}

std::vector<Report> first_reports(std::size_t n) {
    std::vector<Report> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({std::uint32_t(i), 6, std::string(kStepLabels[i])});
    return out;
}

}  // namespace

TEST(WorldExportDriver, ASuccessfulExportReportsSevenTimesAndWritesTheSceneLast) {
    const MemorySource install = demo_source();
    Watch watch;
    const auto source = watch.source(install);
    MemoryOutput out;
    ASSERT_TRUE(export_driver(source, "1", "12.glb", out, writing_steps()));
    EXPECT_EQ(watch.reports, first_reports(7));
    EXPECT_EQ(out.written, (std::vector<std::string>{"12.scripts", "12.animations", "12.player-models/PLAYER.glb",
                                                     "12.environment", "12.player", "12.glb"}));
    EXPECT_EQ(out.files.at("12.glb").substr(0, 4), "glTF");
}

TEST(WorldExportDriver, AFailureAtStepNLeavesNReportsTheEarlierFilesAndNoScene) {
    struct Case {
        int step;  // 1 = world geometry ... 6 = the scene write
        std::string world;
        std::string message;
        std::vector<std::string> files;
    } cases[] = {
        {1, "9", "no world 9 in WORLD.INI", {}},
        {2, "1", "animations failed", {}},
        {3, "1", "actor models failed", {"1.animations", "1.scripts"}},
        {4, "1", "environment failed", {"1.animations", "1.player-models/PLAYER.glb", "1.scripts"}},
        {5, "1", "player failed", {"1.animations", "1.environment", "1.player-models/PLAYER.glb", "1.scripts"}},
        {6, "1", "disk full", {"1.animations", "1.environment", "1.player", "1.player-models/PLAYER.glb", "1.scripts"}},
    };
    const MemorySource install = demo_source();
    for (const Case& c : cases) {
        Watch watch;
        const auto source = watch.source(install);
        RefusingOutput out("1.glb");
        auto st = export_driver(source, c.world, "1.glb", out, writing_steps(c.step));
        ASSERT_FALSE(st) << c.step;
        EXPECT_EQ(st.error().chained(), c.message) << "the driver adds nothing to a step's error";
        EXPECT_EQ(watch.reports, first_reports(c.step)) << c.step;
        std::vector<std::string> files;
        for (const auto& [path, bytes] : out.inner.files) files.push_back(path);
        EXPECT_EQ(files, c.files) << c.step;
    }
}

TEST(WorldExportDriver, TheBuiltStepsWriteEveryOutputWithTheSceneLast) {
    const MemorySource install = demo_source();
    Watch watch;
    const auto source = watch.source(install);
    MemoryOutput out;
    auto st = export_driver(source, "1", "1.glb", out);
    ASSERT_TRUE(st) << st.error().chained();
    for (const char* file : {"1.scripts", "1.animations", "1.environment", "1.player", "1.glb"})
        EXPECT_TRUE(out.files.contains(file)) << file;
    EXPECT_TRUE(std::any_of(out.files.begin(), out.files.end(),
                            [](const auto& f) { return f.first.starts_with("1.player-models/"); }));
    ASSERT_FALSE(out.written.empty());
    EXPECT_EQ(out.written.back(), "1.glb");
}

TEST(WorldExportDriver, ReferencedImagesAreReportedInOrderAfterTheSceneAndAgainAfterTheActorModels) {
    const MemorySource install = demo_source();
    Watch watch;
    const auto source = watch.source(install);
    MemoryOutput out;
    ASSERT_TRUE(export_driver(source, "1", "1.glb", out, writing_steps()));
    std::vector<std::string> during_geometry, after_models;
    for (const auto& [seen, d] : watch.diagnostics) {
        ASSERT_EQ(d.category, "referenced_asset") << d.file << " " << d.field;
        EXPECT_EQ(d.count, 1u);
        (seen == 1 ? during_geometry : after_models).push_back(d.file + " " + d.field + " " + d.reason);
        EXPECT_TRUE(seen == 1 || seen == 3) << "reported during step " << seen;
    }
    ASSERT_FALSE(during_geometry.empty());
    EXPECT_EQ(during_geometry, after_models);
    // Ascending (bank, image): model banks 12 and 13 come before terrain bank 302.
    EXPECT_EQ(during_geometry.front().rfind("TEXQVB.012 images[", 0), 0u) << during_geometry.front();
    EXPECT_EQ(during_geometry.back().rfind("TEXQVB.302 images[", 0), 0u) << during_geometry.back();
}

TEST(WorldGeometry, TerrainWorldsUseBank302AndOthersTheMapLights) {
    const MemorySource install = demo_source({.second_world = true});
    auto with_terrain = export_world_geometry(install, "1");
    ASSERT_TRUE(with_terrain) << with_terrain.error().chained();
    EXPECT_TRUE(with_terrain->terrain);
    EXPECT_TRUE(with_terrain->textures->referenced_images().contains({kTerrainTextureBank, 0}));
    auto without = export_world_geometry(install, "2");
    ASSERT_TRUE(without) << without.error().chained();
    EXPECT_FALSE(without->terrain);
    for (const auto& [key, referrer] : without->textures->referenced_images()) EXPECT_NE(key.bank, kTerrainTextureBank);
    EXPECT_EQ(without->map_key, "maps/ISLAND.KVX");
    // Models, archives and their bytes reach the later steps.
    std::size_t with_bytes = 0;
    for (const auto& [name, entry] : without->registry.entries) with_bytes += entry.bytes.has_value();
    EXPECT_GE(with_bytes, 3u);
}

TEST(WorldGeometry, LookupsAndTheirFailures) {
    auto demo = [](auto edit) {
        auto files = kelva_fixtures::demo_install_files({});
        std::sort(files.begin(), files.end());
        MemorySource source;
        for (auto& [name, bytes] : files) edit(source, name, std::string(bytes.begin(), bytes.end()));
        return source;
    };
    auto keep = [](MemorySource& s, const std::string& n, const std::string& b) { s.add(n, b); };

    // A palette only under 3dart is found; fxart wins over 3dart.
    auto only_3dart = demo([](MemorySource& s, const std::string& n, const std::string& b) {
        s.add(n == "fxart/SALTMERE.COL" ? "3dart/saltmere.col" : n, b);
    });
    EXPECT_EQ(*resolve_palette_key(only_3dart, "C:\\GAME\\SALTMERE.COL"), "3dart/saltmere.col");
    auto both = demo([](MemorySource& s, const std::string& n, const std::string& b) {
        if (n == "fxart/SALTMERE.COL") s.add("3dart/SALTMERE.COL", b);
        s.add(n, b);
    });
    EXPECT_EQ(*resolve_palette_key(both, "SALTMERE.COL"), "fxart/SALTMERE.COL");
    EXPECT_EQ(*resolve_map_key(both, "C:\\MAPS\\island.kvx"), "maps/ISLAND.KVX");

    struct Case {
        MemorySource source;
        const char* message;
    } cases[] = {
        {demo([](MemorySource& s, const std::string& n, const std::string& b) {
             if (n != "WORLD.INI") s.add(n, b);
         }),
         "missing WORLD.INI"},
        {demo([](MemorySource& s, const std::string& n, const std::string& b) {
             if (n != "fxart/SALTMERE.COL") s.add(n, b);
         }),
         "missing palette SALTMERE.COL"},
        {demo([](MemorySource& s, const std::string& n, const std::string& b) {
             if (n != "maps/ISLAND.WLD") s.add(n, b);
         }),
         "missing map ISLAND.WLD"},
        {demo([](MemorySource& s, const std::string& n, const std::string& b) {
             if (n != "maps/ISLAND.KVX") s.add(n, b);
         }),
         "missing map ISLAND.KVX"},
        {demo(keep), ""},
    };
    for (const Case& c : cases) {
        auto r = export_world_geometry(c.source, "island");
        if (!*c.message) {
            EXPECT_TRUE(r) << r.error().chained();
            continue;
        }
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(r.error().chained(), c.message);
    }
    // WORLD.INI is taken from wherever the index holds it.
    auto nested = demo([](MemorySource& s, const std::string& n, const std::string& b) {
        s.add(n == "WORLD.INI" ? "data/world.ini" : n, b);
    });
    EXPECT_TRUE(export_world_geometry(nested, "1"));
}

TEST(WorldGeometry, TextureBanksByFileName) {
    MemorySource source;
    source.add("a/texqvb.12", "first").add("b/TEXQVB.012", "second").add("TEXQVB.+7", "seven");
    source.add("TEXQVB.70000", "x").add("TEXQVB.ABC", "x").add("TEXQVB.", "x").add("XTEXQVB.5", "x");
    const auto registry = texture_bank_registry(source);
    ASSERT_EQ(registry.size(), 2u);
    EXPECT_EQ(registry.at(12).name, "a/texqvb.12");
    EXPECT_EQ(registry.at(7).name, "TEXQVB.+7");

    std::map<std::uint16_t, kelva_assets::source::ByteBuffer> banks;
    ASSERT_TRUE(read_texture_banks(source, registry, std::set<std::uint16_t>{7}, banks));
    EXPECT_EQ(banks.size(), 1u);
    EXPECT_EQ(std::string(banks.at(7).begin(), banks.at(7).end()), "seven");
    banks.clear();
    ASSERT_TRUE(read_texture_banks(source, registry, std::set<std::uint16_t>{}, banks));
    EXPECT_TRUE(banks.empty());
    source.failing = true;
    EXPECT_FALSE(read_texture_banks(source, registry, std::nullopt, banks));
}

TEST(WorldGeometry, ReferencedImageRecords) {
    const auto world = kelva_fixtures::synthetic_world({.models = 0, .placements = 0, .ropes = 0, .flats = 0});
    auto palette = olvex::import::col::parse_col_palette(world.palette);
    ASSERT_TRUE(palette);
    TextureCatalogue textures({}, *palette);
    textures.note_reference(1234, 0, "terrain texture");
    textures.note_reference(7, 3, "model texture");
    MemorySource install;
    Watch watch;
    report_referenced_images(watch.source(install), textures);
    ASSERT_EQ(watch.diagnostics.size(), 2u);
    EXPECT_EQ(watch.diagnostics[0].second, (ExportDiagnostic{"referenced_asset", "TEXQVB.007", "images[3]", "model texture", 1}));
    EXPECT_EQ(watch.diagnostics[1].second,
              (ExportDiagnostic{"referenced_asset", "TEXQVB.1234", "images[0]", "terrain texture", 1}));
}

TEST(WorldExportEntry, RefusesAPathWithoutFileNameBeforeAnyStep) {
    TempDir dir;
    ASSERT_TRUE(kelva_fixtures::write_demo_install(dir / "game"));
    for (const fs::path& path : {dir / "cache" / "..", fs::path("/")}) {
        Watch watch;
        auto st = export_world(kelva_assets::install::GameInstall{dir / "game"}, "1", path,
                               [&](std::uint32_t, std::uint32_t, std::string_view) { watch.reports.push_back({}); }, {},
                               writing_steps());
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().message(), "scene output has no filename");
        EXPECT_TRUE(watch.reports.empty());
    }
}

TEST(WorldExportEntry, AFileAbove512MiBIsReadByRangeOnly) {
    TempDir dir;
    ASSERT_TRUE(kelva_fixtures::write_demo_install(dir / "game"));
    // Sparse: no blocks are written.
    fs::resize_file(dir / "game" / "maps" / "ISLAND.KVX", 600ull << 20);
    auto st = export_world(kelva_assets::install::GameInstall{dir / "game"}, "1", dir / "cache" / "1.glb", {}, {},
                           writing_steps());
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().chained(), "maps/ISLAND.KVX: file exceeds the 512 MiB decoding limit; use range access");
    EXPECT_FALSE(fs::exists(dir / "cache"));
}

TEST(WorldExportEntry, EqualInstallsGiveEqualFiles) {
    TempDir dir;
    ASSERT_TRUE(kelva_fixtures::write_demo_install(dir / "a"));
    ASSERT_TRUE(kelva_fixtures::write_demo_install(dir / "b", {.reverse_order = true}));
    for (const char* name : {"a", "b"}) {
        ASSERT_TRUE(export_world(kelva_assets::install::GameInstall{dir / name}, "1",
                                 dir / (std::string(name) + "-cache") / "1.glb", {}, {}, writing_steps()));
    }
    const std::string first = kelva_fixtures::read_file(dir / "a-cache" / "1.glb");
    EXPECT_EQ(first, kelva_fixtures::read_file(dir / "b-cache" / "1.glb"));
    // Again into the same place: nothing changes.
    ASSERT_TRUE(export_world(kelva_assets::install::GameInstall{dir / "a"}, "1", dir / "a-cache" / "1.glb", {}, {},
                             writing_steps()));
    EXPECT_EQ(first, kelva_fixtures::read_file(dir / "a-cache" / "1.glb"));
}

TEST(AllWorlds, ExportsEveryWorldAliasesStemsAndFailsAtTheEndNamingTheBrokenWorld) {
    TempDir dir;
    const fs::path game = dir / "game";
    ASSERT_TRUE(kelva_fixtures::write_demo_install(game, {.second_world = true, .broken_world = true}));
    const fs::path cache = dir / "cache";
    testing::internal::CaptureStdout();
    auto st = world_export_status(kelva_assets::install::GameInstall{game}, cache, writing_steps());
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message().rfind("world 3: ", 0), 0u) << st.error().message();
    EXPECT_EQ(st.error().message().find('\n'), std::string::npos) << "one failed world, one line";
    EXPECT_EQ(printed, "world 1: ISLAND.KVX -> " + (cache / "1.glb").string() + "\n" +
                           "world 2: ISLAND.KVX -> " + (cache / "2.glb").string() + "\n");
    // The sound bank comes first.
    EXPECT_TRUE(fs::is_regular_file(cache / "sounds" / "bank.sounds"));
    // Only the lower id gets the stem's names, in upper case.
    for (const char* ext : {".glb", ".animations", ".scripts", ".player", ".environment"}) {
        EXPECT_EQ(kelva_fixtures::read_file(cache / (std::string("ISLAND") + ext)),
                  kelva_fixtures::read_file(cache / (std::string("1") + ext)))
            << ext;
        EXPECT_TRUE(fs::is_regular_file(cache / (std::string("2") + ext))) << ext;
    }
    EXPECT_EQ(kelva_fixtures::read_file(cache / "ISLAND.scripts"), "scripts of 1");
    EXPECT_FALSE(fs::exists(cache / "ISLAND.player-models"));
    EXPECT_FALSE(fs::exists(cache / "BROKEN.glb"));
}

TEST(AllWorlds, AStemSpelledLikeAWorldIdIsNotAliased) {
    TempDir dir;
    const fs::path game = dir / "game";
    ASSERT_TRUE(kelva_fixtures::write_demo_install(game, {.terrain = false}));
    // World 1's map is named "2": its alias would replace world 2's files.
    fs::copy_file(game / "maps" / "ISLAND.KVX", game / "maps" / "2.KVX");
    kelva_fixtures::write_file(game / "WORLD.INI",
                               "[worlds]\nworld_map[1]=2.KVX\nworld_palette[1]=SALTMERE.COL\n"
                               "world_map[2]=ISLAND.KVX\nworld_palette[2]=SALTMERE.COL\n");
    const fs::path cache = dir / "cache";
    testing::internal::CaptureStdout();
    auto st = world_export_status(kelva_assets::install::GameInstall{game}, cache, writing_steps());
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(st) << st.error().chained();
    EXPECT_NE(printed.find("world 1: alias 2 not written: it is the name of a world\n"), std::string::npos) << printed;
    EXPECT_EQ(kelva_fixtures::read_file(cache / "2.scripts"), "scripts of 2");
    EXPECT_EQ(kelva_fixtures::read_file(cache / "ISLAND.scripts"), "scripts of 2");
}

TEST(AllWorlds, NoWorldsIsAnError) {
    TempDir dir;
    ASSERT_TRUE(kelva_fixtures::write_demo_install(dir / "game"));
    kelva_fixtures::write_file(dir / "game" / "WORLD.INI", "[worlds]\n");
    auto st = world_export_status(kelva_assets::install::GameInstall{dir / "game"}, dir / "cache", writing_steps());
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(), "WORLD.INI contains no worlds");
}

TEST(WorldGeometry, SkippedPlacementsAreReportedWithTheAssetTheyNamedFirst) {
    auto files = kelva_fixtures::demo_install_files({});
    std::sort(files.begin(), files.end());
    MemorySource install;
    for (auto& [name, bytes] : files)
        if (name != "3dart/MDL0.3D") install.add(name, std::string(bytes.begin(), bytes.end()));
    Watch watch;
    const auto source = watch.source(install);
    ASSERT_TRUE(export_world_geometry(source, "1"));
    std::vector<ExportDiagnostic> skipped;
    for (const auto& [seen, d] : watch.diagnostics)
        if (d.category == "skipped_placement" || d.field.rfind("referenced_by.", 0) == 0) skipped.push_back(d);
    ASSERT_FALSE(skipped.empty());
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        const ExportDiagnostic& d = skipped[i];
        if (d.category == "referenced_asset") {
            // The pair's second record follows at once, naming the same placement.
            ASSERT_LT(i + 1, skipped.size());
            const ExportDiagnostic& next = skipped[i + 1];
            EXPECT_EQ(next.category, "skipped_placement");
            EXPECT_EQ(d.field, "referenced_by.maps/ISLAND.KVX." + next.field);
            EXPECT_EQ(d.reason, next.reason);
            EXPECT_EQ(d.count, 1u);
        } else {
            EXPECT_EQ(d.file, "maps/ISLAND.KVX");
            EXPECT_GE(d.count, 1u);
        }
    }
    EXPECT_EQ(skipped.front().category, "referenced_asset");
    EXPECT_EQ(skipped.front().file, "MDL0") << skipped.front().reason;
}

TEST(AllWorlds, WorldsAfterAFailedOneAreStillExportedAndAliased) {
    TempDir dir;
    const fs::path game = dir / "game";
    ASSERT_TRUE(kelva_fixtures::write_demo_install(game, {.terrain = false}));
    kelva_fixtures::write_file(game / "maps" / "BROKEN.KVX", "not a map");
    kelva_fixtures::write_file(game / "WORLD.INI",
                               "[worlds]\nworld_map[0]=BROKEN.KVX\nworld_palette[0]=SALTMERE.COL\n"
                               "world_map[1]=ISLAND.KVX\nworld_palette[1]=SALTMERE.COL\n"
                               "world_map[5]=broken.kvx\nworld_palette[5]=SALTMERE.COL\n");
    const fs::path cache = dir / "cache";
    testing::internal::CaptureStdout();
    auto st = world_export_status(kelva_assets::install::GameInstall{game}, cache, writing_steps());
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(st);
    const std::string text = st.error().message();
    // One line per failed world, in world order.
    const auto cut = text.find('\n');
    ASSERT_NE(cut, std::string::npos) << text;
    EXPECT_EQ(text.rfind("world 0: ", 0), 0u) << text;
    EXPECT_EQ(text.substr(cut + 1).rfind("world 5: ", 0), 0u) << text;
    EXPECT_EQ(printed, "world 1: ISLAND.KVX -> " + (cache / "1.glb").string() + "\n");
    EXPECT_TRUE(fs::is_regular_file(cache / "ISLAND.glb"));
    EXPECT_FALSE(fs::exists(cache / "0.glb"));
}

TEST(WorldExportDriver, TheEnvironmentAndPlayerStepsRunOnTheDemoWorld) {
    const MemorySource install = demo_source({.second_world = true});
    for (const char* world : {"1", "2"}) {  // with and without terrain
        LaterSteps steps = default_later_steps();
        const LaterSteps stand_ins = writing_steps();
        steps.animations = stand_ins.animations;
        steps.actor_models = stand_ins.actor_models;
        Watch watch;
        const auto source = watch.source(install);
        MemoryOutput out;
        auto st = export_driver(source, world, std::string(world) + ".glb", out, steps);
        ASSERT_TRUE(st) << world << ": " << st.error().chained();
        EXPECT_EQ(watch.reports, first_reports(7));
        for (const char* ext : {".environment", ".player"}) {
            const std::string text = out.files.at(world + std::string(ext));
            EXPECT_EQ(text.front(), '{') << world << ext;
        }
        EXPECT_EQ(out.written.back(), world + std::string(".glb"));
    }
}
