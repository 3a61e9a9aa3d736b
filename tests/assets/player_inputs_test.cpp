// labels: worlddocs
#include <gtest/gtest.h>

#include "assets/player_export/player_inputs.hpp"
#include "fixtures/item_ini_writer.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/settings_ini_writer.hpp"
#include "fixtures/system_ini_writer.hpp"
#include "fixtures/wld_writer.hpp"
#include "fixtures/world_builder.hpp"

namespace pe = kelva_assets::player_export;
namespace fx = kelva_fixtures;

namespace {

struct Install {
    fx::SyntheticWorld w = fx::synthetic_world();
    olvex::import::kvx::KvxMap map = *olvex::import::kvx::load_kvx(w.map);
    olvex::import::wld::WldFile terrain = *olvex::import::wld::parse_wld(
        fx::write_wld_grid([](std::size_t r, std::size_t c) { return std::uint8_t(r == 1 ? 0x80 : c == 1 ? 0x7F : 3); },
                           [](std::size_t r, std::size_t c) { return std::uint8_t(r < 3 && c < 3 ? 0x40 : 9); }));
    fx::SectionedIni system = fx::system_ini_sample();
    fx::SectionedIni combat = fx::combat_ini_sample();
    std::string surface = "[surfaces]\n1, 2, water\n1, 2, sand\n0, 0, rock\n3, 3, water\n";

    Install() {
        system.set("system", "sphere_object_scale", "300");
        combat.set("misc", "kelva_defend_interval", "9");
        auto archive = w.registry.entries.at("PACK0");
        archive.name = "TOWN";
        w.registry.entries["TOWN"] = archive;
    }
    fx::MemorySource source() const {
        fx::MemorySource s;
        s.add("SYSTEM.INI", system.text()).add("COMBAT.INI", combat.text()).add("KEYS.INI", fx::keys_ini_sample().text());
        s.add("SURFACE.INI", surface).add("WORLD.INI", "[world]\nworld_map[3]=maps\\TOWN.KVX\nworld_palette[3]=T.COL\n");
        return s;
    }
    pe::PlayerInputs inputs(bool with_terrain = true) const {
        return {3, &map, with_terrain ? &terrain : nullptr, &w.registry, {{"KELVA", 2.0f}}};
    }
};

}  // namespace

TEST(PlayerInputs, SyntheticWorld) {
    Install in;
    in.system.set("kelva", "sheath_sword_delay", "0").set("game", "swim_depth", "0").set("system", "max_remap_objects", "20");
    in.system.set("game", "slide_hurt_height", "5").remove("game", "slide_hurt_zap");
    const auto doc = pe::build_player_document(in.source(), in.inputs());
    ASSERT_TRUE(doc) << doc.error().chained();
    EXPECT_EQ(doc->settings.sheath_sword_delay, 6);
    EXPECT_EQ(doc->settings.swim_depth, 40);
    EXPECT_EQ(doc->settings.max_remap_objects, 32);
    EXPECT_FALSE(doc->settings.slide_hurt);
    EXPECT_TRUE(doc->settings.joystick);  // the sample sets joy_tolerance
    ASSERT_TRUE(doc->heights && doc->water && doc->terrain_textures);
    EXPECT_EQ((*doc->heights)[256 * 1 + 5], 0);     // 0x80 counts as 0
    EXPECT_EQ((*doc->heights)[256 * 5 + 1], -7760);  // 0x7F
    EXPECT_TRUE((*doc->water)[256 * 2 + 2]);         // 0x40 is texture 0
    EXPECT_FALSE((*doc->water)[2]);                  // row 0 never waves
    // First entry of a key wins; nothing after key 0.
    EXPECT_EQ(doc->collision->texture_surfaces, (std::map<std::uint16_t, std::uint8_t>{{130, 1}}));
    EXPECT_EQ(doc->collision->sphere_object_scale, 300);
    EXPECT_EQ(doc->definition.value.find("actors")->as_array().size(), 0u);  // no KELVA actor in this map

    fx::MemoryOutput out;
    ASSERT_TRUE(pe::export_player_inputs(in.source(), in.inputs(), "12.glb", out));
    ASSERT_EQ(out.written, (std::vector<std::string>{"12.player"}));
    const auto back = kelva_assets::player::read_scene_data(out.files.at("12.player"));
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_TRUE(kelva_assets::player::validate_scene_data(*back));
}

TEST(PlayerInputs, NoTerrainAndFailures) {
    Install in;
    const auto bare = pe::build_player_document(in.source(), in.inputs(false));
    ASSERT_TRUE(bare) << bare.error().chained();
    EXPECT_FALSE(bare->heights || bare->water || bare->terrain_textures);

    Install no_defend;
    no_defend.combat.remove("misc", "kelva_defend_interval");
    EXPECT_EQ(pe::build_player_document(no_defend.source(), no_defend.inputs()).error().chained(),
              "world 3: COMBAT.INI [misc] kelva_defend_interval");
    Install no_scale;
    no_scale.system.remove("system", "sphere_object_scale");
    EXPECT_EQ(pe::build_player_document(no_scale.source(), no_scale.inputs()).error().chained(),
              "world 3: collision export: SYSTEM.INI [system] sphere_object_scale missing");
    Install bad_radius;
    auto inputs = bad_radius.inputs();
    inputs.model_radii["GUARD"] = -0.5f;
    EXPECT_EQ(pe::build_player_document(bad_radius.source(), inputs).error().chained(),
              "world 3 player model GUARD: invalid radius -0.5");
}
