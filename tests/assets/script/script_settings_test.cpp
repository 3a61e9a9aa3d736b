// labels: scriptdoc
#include "assets/script/settings.hpp"

#include <gtest/gtest.h>

#include <string>

namespace script = kelva_assets::script;

namespace {

script::SystemIni full() {
    script::SystemIni s;
    auto& sys = s.system;
    sys.normal_frame_rate = 12;
    sys.min_frame_rate = 10;
    sys.max_frame_rate = 30;
    sys.use_smooth_fps = true;
    sys.use_smooth_divisor = false;
    sys.ropes_load = true;
    sys.task_system = true;
    sys.animation_system = true;
    sys.ykd_filename = "SPEECH.YKD";
    s.three_d_manager.dummy_manager = false;
    s.debug.convert_static_angles = false;
    s.debug.disable_slaves = false;
    s.debug.disable_master_slaves = false;
    auto& g = s.game;
    g.rope_jump_add = 3;
    g.rope_attach_angle = 1100;
    g.player_fall_dead_time = 10;
    g.fall_death_height = 100;
    g.fall_hurt_height = 50;
    g.fall_hurt_zap = 2;
    auto& d = s.dialog;
    d.menu_traverse_delay = 0;
    d.menu_start_x = 5;
    d.menu_start_y = 6;
    d.dialog_max_menu_items = 8;
    d.dialog_max_dialog_lines = 20;
    d.dialog_max_text_width = 100;
    d.dialog_print_text = true;
    d.dialog_use_speech = true;
    d.dialog_max_distance = 700;
    auto& c = s.camera;
    for (auto* k : {&c.offset_pos_x, &c.offset_pos_y, &c.offset_pos_z, &c.offset_angle_x, &c.offset_angle_y,
                    &c.offset_angle_z, &c.target_offset_x, &c.target_offset_y, &c.target_offset_z, &c.camera_distance,
                    &c.camera_min_distance, &c.max_vel, &c.obstacle_size, &c.max_acc, &c.max_y_vel, &c.camera_size,
                    &c.camera_scape_size, &c.camera_combat_angle_offset_x, &c.camera_combat_angle_offset_y,
                    &c.camera_combat_angle_offset_z, &c.camera_combat_distance, &c.camera_hang_angle_offset_x,
                    &c.camera_hang_angle_offset_y, &c.camera_hang_angle_offset_z, &c.camera_hang_distance,
                    &c.camera_rope_angle_offset_x, &c.camera_rope_angle_offset_y, &c.camera_rope_angle_offset_z,
                    &c.camera_rope_distance, &c.camera_rope_above_angle_offset_x, &c.camera_rope_above_angle_offset_y,
                    &c.camera_rope_above_angle_offset_z, &c.camera_rope_above_distance,
                    &c.camera_rope_below_angle_offset_x, &c.camera_rope_below_angle_offset_y,
                    &c.camera_rope_below_angle_offset_z, &c.camera_rope_below_distance, &c.camera_debug_angle_offset_x,
                    &c.camera_debug_angle_offset_y, &c.camera_debug_angle_offset_z, &c.camera_debug_distance})
        *k = 1;
    for (auto* k : {&c.glide_x, &c.glide_y, &c.glide_z, &c.glide_angle_x, &c.glide_angle_y, &c.glide_angle_z}) *k = 0.5f;
    c.camera_hang_max_vel = 9;
    return s;
}

template <class R>
std::string error_of(const R& r) {
    return r.ok() ? "<ok>" : r.error().message();
}

}  // namespace

TEST(ScriptSettings, ClockBuilderAndCheck) {
    struct Case {
        void (*change)(script::SystemIni&);
        const char* message;
    };
    const Case cases[] = {
        {[](script::SystemIni&) {}, "<ok>"},
        {[](script::SystemIni& s) { s.system.min_frame_rate.reset(); s.system.max_frame_rate = -1; },
         "SYSTEM.INI [system] min_frame_rate missing"},
        {[](script::SystemIni& s) { s.system.max_frame_rate = -1; }, "SYSTEM.INI [system] max_frame_rate is negative"},
        {[](script::SystemIni& s) { s.system.use_smooth_divisor.reset(); },
         "SYSTEM.INI [system] use_smooth_divisor missing"},
        {[](script::SystemIni& s) { s.system.min_frame_rate = 0; },
         "SYSTEM.INI [system] invalid min_frame_rate 0 / max_frame_rate 30"},
        {[](script::SystemIni& s) { s.system.min_frame_rate = 30; }, "<ok>"},
        {[](script::SystemIni& s) { s.system.normal_frame_rate = 8388608; },
         "SYSTEM.INI [system] normal_frame_rate 8388608 is unsupported"},
        {[](script::SystemIni& s) { s.system.normal_frame_rate = 8388607; }, "<ok>"},
    };
    for (const auto& c : cases) {
        auto s = full();
        c.change(s);
        EXPECT_EQ(error_of(script::build_clock_settings(s)), c.message);
    }
    auto zero = full();
    zero.system.normal_frame_rate = 0;
    auto clock = script::build_clock_settings(zero);
    ASSERT_TRUE(clock.ok());
    EXPECT_EQ(clock->normal_frame_rate, 12u);
    EXPECT_TRUE(script::check_clock_settings(*clock).ok());
    clock->normal_frame_rate = 0;
    EXPECT_EQ(error_of(script::check_clock_settings(*clock)), "SYSTEM.INI [system] normal_frame_rate 0 is unsupported");
}

TEST(ScriptSettings, UpdateBuilder) {
    auto u = script::build_update_settings(full());
    ASSERT_TRUE(u.ok()) << u.error().message();
    EXPECT_EQ(u->rope, (script::RopeSettings{768, 76}));
    EXPECT_EQ(u->fall_death_ticks, 120);
    EXPECT_EQ(u->fall_landing, (script::FallLanding{100, 50, 2, std::nullopt}));
    EXPECT_FALSE(u->final_version);
    EXPECT_FALSE(u->dummy_model_manager);
    for (int dead : {0, 1, 2, 3}) {
        auto s = full();
        s.game.player_fall_dead_time = dead;
        EXPECT_EQ(script::build_update_settings(s)->fall_death_ticks, 36);
    }
    auto s = full();
    s.game.rope_attach_angle = -1100;
    s.debug.convert_static_angles = true;
    s.game.fall_bounce_height = 7;
    s.debug.final_version = true;
    auto v = script::build_update_settings(s);
    EXPECT_EQ(v->rope->attach_angle, -1100 & 1023);
    EXPECT_TRUE(v->dummy_model_manager);
    EXPECT_EQ(v->fall_landing->bounce_height, 7);
    EXPECT_TRUE(v->final_version);
    // The first missing key of the listed order is reported.
    auto m = full();
    m.debug.disable_master_slaves.reset();
    m.game.fall_hurt_zap.reset();
    EXPECT_EQ(error_of(script::build_update_settings(m)), "SYSTEM.INI [game] fall_hurt_zap missing");
    m.three_d_manager.dummy_manager.reset();
    EXPECT_EQ(error_of(script::build_update_settings(m)), "SYSTEM.INI [3dmanager] dummy_manager missing");
}

TEST(ScriptSettings, CameraBuilder) {
    auto c = script::build_camera_settings(full());
    ASSERT_TRUE(c.ok()) << c.error().message();
    EXPECT_EQ(c->modes[1].max_vel, 9);
    EXPECT_EQ(c->modes[0].max_vel, 0);
    EXPECT_EQ(c->glide.angles[2], 0.5f);
    EXPECT_EQ(error_of(script::build_camera_settings(script::SystemIni{})), "SYSTEM.INI [camera] offset_pos_x missing");
    auto s = full();
    s.camera.camera_rope_below_angle_offset_y.reset();
    EXPECT_EQ(error_of(script::build_camera_settings(s)), "SYSTEM.INI [camera] camera_rope_below_angle_offset_y missing");
}

TEST(ScriptSettings, DialogueBuilderAndCheck) {
    auto d = script::build_dialogue_settings(full());
    ASSERT_TRUE(d.ok()) << d.error().message();
    EXPECT_EQ(d->max_menu_items, 300u);
    EXPECT_EQ(d->max_dialog_lines, 20u);
    EXPECT_EQ(d->max_text_width, 150u);
    EXPECT_EQ(d->menu_traverse_delay, 1u);
    struct Case {
        void (*change)(script::SystemIni&);
        const char* message;
    };
    const Case cases[] = {
        {[](script::SystemIni& s) { s.dialog.dialog_max_menu_items = 71582788; }, "<ok>"},
        {[](script::SystemIni& s) { s.dialog.dialog_max_menu_items = 71582789; },
         "SYSTEM.INI [dialog] invalid menu capacity 71582789"},
        {[](script::SystemIni& s) { s.dialog.dialog_max_dialog_lines = 7158279; },
         "SYSTEM.INI [dialog] invalid dialogue capacity 7158279"},
        {[](script::SystemIni& s) { s.dialog.menu_traverse_delay = -1; },
         "SYSTEM.INI [dialog] menu_traverse_delay is negative"},
        {[](script::SystemIni& s) { s.system.ykd_filename = ""; }, "SYSTEM.INI [system] ykd_filename is empty"},
        {[](script::SystemIni& s) { s.system.ykd_filename.reset(); }, "SYSTEM.INI [system] ykd_filename missing"},
        {[](script::SystemIni& s) { s.dialog.dialog_max_distance.reset(); },
         "SYSTEM.INI [dialog] dialog_max_distance missing"},
        {[](script::SystemIni& s) { s.dialog.menu_start_y.reset(); s.dialog.menu_traverse_delay.reset(); },
         "SYSTEM.INI [dialog] menu_traverse_delay missing"},
    };
    for (const auto& c : cases) {
        auto s = full();
        c.change(s);
        EXPECT_EQ(error_of(script::build_dialogue_settings(s)), c.message);
    }
    auto rec = *d;
    rec.max_text_width = 149;
    EXPECT_EQ(error_of(script::check_dialogue_settings(rec)), "SYSTEM.INI [dialog] invalid text width 149");
    rec = *d;
    rec.menu_traverse_delay = 0;
    EXPECT_EQ(error_of(script::check_dialogue_settings(rec)), "SYSTEM.INI [dialog] invalid traversal delay 0");
}
