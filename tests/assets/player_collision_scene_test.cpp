// labels: worlddocs
#include <gtest/gtest.h>

#include "assets/player_export/collision_scene.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/pvo_writer.hpp"
#include "fixtures/world_builder.hpp"
#include "formats/import/kvx/kvx_container.hpp"

namespace pe = kelva_assets::player_export;
namespace fx = kelva_fixtures;
using olvex::import::GameFileKind;

namespace {

struct Scene {
    fx::SyntheticWorld w = fx::synthetic_world();
    olvex::import::kvx::KvxMap map = *olvex::import::kvx::load_kvx(w.map);
    std::string system = "[system]\nsphere_object_scale=0\n";
    std::string world_ini = "[world]\nworld_map[3]=maps\\TOWN.KVX\nworld_palette[3]=TOWN.COL\n";
    std::optional<std::string> pvo;

    Scene() {
        auto archive = w.registry.entries.at("PACK0");
        archive.name = "TOWN";
        archive.path = w.registry.root / "MAPS" / "TOWN.ROB";
        w.registry.entries["TOWN"] = archive;
    }
    fx::MemorySource source() const {
        fx::MemorySource s;
        s.add("SYSTEM.INI", system).add("WORLD.INI", world_ini);
        if (pvo) s.add("maps/town.pvo", *pvo);
        return s;
    }
    kelva_base::Result<pe::CollisionScene> run() const { return pe::export_collision_scene(source(), 3, map, w.registry); }
};

}  // namespace

TEST(CollisionScene, SyntheticWorld) {
    Scene s;
    const auto scene = s.run();
    ASSERT_TRUE(scene) << scene.error().chained();
    EXPECT_EQ(scene->sphere_object_scale, 256);  // 0 is no scale
    EXPECT_EQ(scene->model_visibility, pe::ModelVisibility{});  // no PVO: the empty tree
    ASSERT_EQ(scene->placements.size(), 3u);
    EXPECT_EQ(scene->placements[0].model, "MDL1");
    // MDL1 lives in the archive; the even models are standalone files the archive does not name.
    ASSERT_EQ(scene->models.count("MDL1"), 1u);
    EXPECT_EQ(scene->models.at("MDL1").flags, 1);
    EXPECT_EQ(scene->unsupported.size(), 2u);
    EXPECT_EQ(scene->unsupported.at("MDL0").rfind("world 3: ", 0), 0u);
    EXPECT_NE(scene->unsupported.at("MDL0").find("missing named model MDL0"), std::string::npos);
    EXPECT_TRUE(scene->actor_models);
    EXPECT_FALSE(scene->texture_surfaces);
    EXPECT_TRUE(pe::check_collision_scene(*scene));
}

TEST(CollisionScene, VisibilityFromPvo) {
    Scene s;
    fx::PvoFields layout;
    layout.nodes = {fx::PvoNodeFields{0x01, olvex::import::pvo::kNoLeaf, {9}}, fx::PvoNodeFields{0, 0, {}}};
    layout.leaves = {fx::PvoLeafFields{{{0, 1}}}};
    layout.polygons = {4};
    layout.header[4] = std::uint32_t(-100);
    layout.header[5] = 7;
    layout.header[6] = 0x80000000u;  // read back signed
    layout.header[7] = 512;
    layout.header[8] = 99;  // the word after the root cube is not read
    const auto bytes = fx::write_pvo(layout);
    s.pvo = std::string(bytes.begin(), bytes.end());
    const auto scene = s.run();
    ASSERT_TRUE(scene) << scene.error().chained();
    EXPECT_EQ(scene->model_visibility->center, (std::array<std::int32_t, 3>{-100, 7, INT32_MIN}));
    EXPECT_EQ(scene->model_visibility->half_extent, 512u);
    ASSERT_EQ(scene->model_visibility->nodes.size(), 2u);
    EXPECT_EQ(scene->model_visibility->nodes[1].objects, (std::vector<std::uint16_t>{4}));

    layout.header[7] = 0;
    const auto flat = fx::write_pvo(layout);
    s.pvo = std::string(flat.begin(), flat.end());
    EXPECT_EQ(s.run().error().chained(), "world 3 map TOWN: model visibility: model visibility has zero root extent");
}

TEST(CollisionScene, Failures) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> edit;
        std::string message;
    };
    const Case cases[] = {
        {"no scale", [](Scene& s) { s.system = "[system]\nvolume=1\n"; }, "SYSTEM.INI [system] sphere_object_scale missing"},
        {"no entry", [](Scene& s) { s.world_ini = "[world]\nworld_map[4]=maps\\TOWN.KVX\nworld_palette[4]=TOWN.COL\n"; }, "world 3: missing WORLD.INI map"},
        {"dot dot", [](Scene& s) { s.world_ini = "[world]\nworld_map[3]=maps\\..\nworld_palette[3]=TOWN.COL\n"; }, "world 3: invalid map filename maps\\.."},
        {"no archive", [](Scene& s) { s.world_ini = "[world]\nworld_map[3]=maps\\CITY.KVX\nworld_palette[3]=TOWN.COL\n"; }, "world 3: missing world archive CITY.ROB"},
        {"archive bytes", [](Scene& s) { s.w.registry.entries["TOWN"].bytes.reset(); },
         "/MAPS/TOWN.ROB: collision archive bytes absent"},
    };
    for (const Case& c : cases) {
        Scene s;
        c.edit(s);
        const auto got = s.run();
        ASSERT_FALSE(got) << c.what;
        const std::string text = got.error().chained();
        // The archive's path starts with the registry's root.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.message.size())), c.message) << c.what;
    }
}
