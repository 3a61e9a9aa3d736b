// labels: ini
#include "formats/import/menu_ini/system_ini.hpp"

#include <gtest/gtest.h>

#include "fixtures/system_ini_writer.hpp"

using namespace olvex::import::menu_ini;
using kelva_fixtures::SectionedIni;

namespace {

std::string load_error(const std::string& text) {
    const auto r = load_system_ini(text);
    return r.ok() ? "<ok>" : r.error().display();
}

}  // namespace

TEST(SystemIni, OnlySystemHeaderGivesAllFieldsAbsent) {
    const auto r = load_system_ini("[system]\n");
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(r.value(), SystemIni{});
}

TEST(SystemIni, SampleReadsTypedValues) {
    const std::string text = kelva_fixtures::system_ini_sample().text();
    const auto r = load_system_ini(text);
    ASSERT_TRUE(r.ok()) << r.error().display();
    const SystemIni& ini = r.value();
    EXPECT_EQ(ini.system.volume, 200);
    EXPECT_EQ(ini.system.sound, true);
    EXPECT_EQ(ini.system.post_collide_height, 40u);
    EXPECT_EQ(ini.system.hpost_collide_height, -20);
    EXPECT_EQ(ini.system.world_ini, "WORLD.INI");
    EXPECT_EQ(ini.kelva.turn_speed, 16u);
    EXPECT_EQ(ini.camera.glide_x, 0.5f);
    EXPECT_EQ(ini.three_dfx.text_scale, std::make_pair(2, 2));
    EXPECT_EQ(ini.dialog.menu_traverse_delay, 5);
    EXPECT_FALSE(ini.vantle.back_plane.has_value());
}

TEST(SystemIni, ValuesOfEachType) {
    struct Case {
        std::string text;
        std::function<bool(const SystemIni&)> check;
    };
    const Case cases[] = {
        {"[system]\nvolume=\n", [](const SystemIni& i) { return !i.system.volume; }},
        {"[system]\nvolume = 80 ; percent\n", [](const SystemIni& i) { return i.system.volume == 80; }},
        {"[System]\nSound = Yes\n", [](const SystemIni& i) { return i.system.sound == true; }},
        {"[system]\nhpost_collide_height = -1\n", [](const SystemIni& i) { return i.system.hpost_collide_height == -1; }},
        {"[system]\n[3dfx]\ntext_scale = 2, 3\n",
         [](const SystemIni& i) { return i.three_dfx.text_scale == std::make_pair(2, 3); }},
        {"[system]\n[camera]\nglide_x = 1e3\n", [](const SystemIni& i) { return i.camera.glide_x == 1000.0f; }},
        {"[system]\nvolume=1\nvolume=bad\n", [](const SystemIni& i) { return i.system.volume == 1; }},
        // Same key name in two sections: separate fields.
        {"[system]\n[camera]\ncamera_distance=5\n[screen]\n[3dfx]\nresolution=2\n",
         [](const SystemIni& i) {
             return i.camera.camera_distance == 5 && !i.kelva.camera_distance && i.three_dfx.resolution == 2 &&
                    !i.screen.resolution;
         }},
        // Unknown keys and sections are ignored.
        {"[system]\nnot_a_key=x\n[elsewhere]\nvolume=x\n", [](const SystemIni& i) { return !i.system.volume; }},
        {"[system]\n[debug]\nmonitor_object = Some Thing\n",
         [](const SystemIni& i) { return i.debug.monitor_object == "Some Thing"; }},
    };
    for (const auto& c : cases) {
        const auto r = load_system_ini(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().display();
        EXPECT_TRUE(c.check(r.value())) << c.text;
    }
}

TEST(SystemIni, ErrorsInReadingOrder) {
    struct Case {
        std::string text;
        std::string display;
    };
    const Case cases[] = {
        {"[screen]\nresolution=x\n", "Parse error: SYSTEM.INI: missing [system]"},
        {"", "Parse error: SYSTEM.INI: missing [system]"},
        {"[screen]\nbroken line\n", "Parse error: SYSTEM.INI line 2: invalid INI record"},
        {"[system]\n\nsound = 2\n",
         "Parse error: SYSTEM.INI [system] sound, line 3: expected 0/1, no/yes, off/on, or false/true, got \"2\""},
        {"[system]\npost_collide_height = -1\n",
         "Parse error: SYSTEM.INI [system] post_collide_height, line 2: expected an unsigned 32-bit integer, got "
         "\"-1\""},
        {"[system]\n[3dfx]\ntext_scale = 2\n",
         "Parse error: SYSTEM.INI [3dfx] text_scale, line 3: expected two comma-separated signed 32-bit integers, "
         "got \"2\""},
        {"[system]\n[3dfx]\ntext_scale = 1,2,3\n",
         "Parse error: SYSTEM.INI [3dfx] text_scale, line 3: expected two comma-separated signed 32-bit integers, "
         "got \"1,2,3\""},
        {"[system]\n[camera]\nglide_y = inf\n",
         "Parse error: SYSTEM.INI [camera] glide_y, line 3: expected a finite 32-bit float, got \"inf\""},
        {"[system]\n[camera]\nglide_y = nan\n",
         "Parse error: SYSTEM.INI [camera] glide_y, line 3: expected a finite 32-bit float, got \"nan\""},
        {"[system]\n[camera]\ncam_prox_up = 1e39\n",
         "Parse error: SYSTEM.INI [camera] cam_prox_up, line 3: expected a finite 32-bit float, got \"1e39\""},
        // The [screen] error comes before the [3dfx] one, [system] before [debug],
        // and within a section the first key of the list.
        {"[3dfx]\nresolution=x\n[system]\n[screen]\nresolution=y\n",
         "Parse error: SYSTEM.INI [screen] resolution, line 5: expected a signed 32-bit integer, got \"y\""},
        {"[debug]\nfinal_version=x\n[system]\nvolume=y\n",
         "Parse error: SYSTEM.INI [system] volume, line 4: expected a signed 32-bit integer, got \"y\""},
        {"[system]\nmax_effects=x\ngame_bitmap=a\nback_texture=y\n",
         "Parse error: SYSTEM.INI [system] back_texture, line 4: expected a signed 32-bit integer, got \"y\""},
    };
    for (const auto& c : cases) EXPECT_EQ(load_error(c.text), c.display) << c.text;
}

TEST(SystemIni, EveryListedKeyIsRead) {
    // A wrong value under each key fails naming that key, proving every key is
    // looked up in its own section.
    const std::pair<const char*, const char*> keys[] = {
        {"screen", "smk_interlace"},       {"system", "disable_effects"},  {"system", "post_collide_height"},
        {"debug", "memory_monitor"},       {"debug", "idebug"},            {"game", "combat_sphere_scale"},
        {"kelva", "smooth_post_divisor"},  {"kelva", "poly_push_units"},   {"3dmanager", "shutdown_mode"},
        {"vantle", "exclusion"},           {"camera", "player_control_y_inc"}, {"camera", "cam_prox_up"},
        {"dialog", "menu_traverse_delay"}, {"3dfx", "font_used"},
    };
    for (const auto& [section, key] : keys) {
        SectionedIni ini;
        ini.set("system", "volume", "1").set(section, key, "?");
        const std::string message = load_error(ini.text());
        EXPECT_NE(message.find(std::string("[") + section + "] " + key + ", line"), std::string::npos) << message;
    }
}
