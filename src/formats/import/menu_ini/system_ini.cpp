#include "formats/import/menu_ini/system_ini.hpp"

namespace olvex::import::menu_ini {
// Reads one field with its section's typed lookup; the first error ends the read.
#define KELVA_FIELD(getter, key)                      \
    do {                                              \
        auto r = section->getter(#key);               \
        if (!r.ok()) return std::move(r).error();     \
        record.key = std::move(r).value();            \
    } while (0)

OlvexResult<ScreenSection> read_screen_section(const IniSection* section) {
    ScreenSection record;
    if (section == nullptr) return record;
    KELVA_FIELD(get_i32, candle_mode);
    KELVA_FIELD(get_i32, colour_bits);
    KELVA_FIELD(get_i32, resolution);
    KELVA_FIELD(get_i32, palette_red);
    KELVA_FIELD(get_i32, palette_green);
    KELVA_FIELD(get_i32, palette_blue);
    KELVA_FIELD(get_bool, smk_interlace);
    return record;
}

OlvexResult<SystemSection> read_system_section(const IniSection* section) {
    SystemSection record;
    if (section == nullptr) return record;
    KELVA_FIELD(get_string, game_bitmap);
    KELVA_FIELD(get_string, pointers);
    KELVA_FIELD(get_string, system_font);
    KELVA_FIELD(get_string, icon_font);
    KELVA_FIELD(get_string, gui_font);
    KELVA_FIELD(get_string, gui_low_font);
    KELVA_FIELD(get_string, animation_drive);
    KELVA_FIELD(get_i32, back_texture);
    KELVA_FIELD(get_i32, volume);
    KELVA_FIELD(get_bool, sound);
    KELVA_FIELD(get_bool, fast_sound);
    KELVA_FIELD(get_i32, fidelity);
    KELVA_FIELD(get_bool, redbook);
    KELVA_FIELD(get_i32, redbook_volume);
    KELVA_FIELD(get_i32, sound_distance);
    KELVA_FIELD(get_u32, post_collide_height);
    KELVA_FIELD(get_i32, hpost_collide_height);
    KELVA_FIELD(get_bool, pre_validate);
    KELVA_FIELD(get_i32, normal_frame_rate);
    KELVA_FIELD(get_bool, use_smooth_fps);
    KELVA_FIELD(get_bool, use_smooth_divisor);
    KELVA_FIELD(get_i32, min_frame_rate);
    KELVA_FIELD(get_i32, max_frame_rate);
    KELVA_FIELD(get_i32, jump_time);
    KELVA_FIELD(get_i32, jump_height);
    KELVA_FIELD(get_i32, sphere_object_scale);
    KELVA_FIELD(get_i32, standing_height);
    KELVA_FIELD(get_bool, disable_text);
    KELVA_FIELD(get_bool, disable_debug_text);
    KELVA_FIELD(get_i32, normal_ink);
    KELVA_FIELD(get_i32, slide_range);
    KELVA_FIELD(get_bool, statics_load);
    KELVA_FIELD(get_bool, flats_load);
    KELVA_FIELD(get_bool, objects_load);
    KELVA_FIELD(get_bool, lights_load);
    KELVA_FIELD(get_bool, ropes_load);
    KELVA_FIELD(get_bool, task_system);
    KELVA_FIELD(get_bool, animation_system);
    KELVA_FIELD(get_bool, floating_point_physics);
    KELVA_FIELD(get_string, ykd_filename);
    KELVA_FIELD(get_string, world_ini);
    KELVA_FIELD(get_string, item_ini);
    KELVA_FIELD(get_bool, start_fade);
    KELVA_FIELD(get_i32, compass_xco);
    KELVA_FIELD(get_i32, compass_yco);
    KELVA_FIELD(get_i32, candle_xco);
    KELVA_FIELD(get_i32, candle_yco);
    KELVA_FIELD(get_i32, logbook_xco);
    KELVA_FIELD(get_i32, logbook_yco);
    KELVA_FIELD(get_i32, pickup_xco);
    KELVA_FIELD(get_i32, pickup_yco);
    KELVA_FIELD(get_i32, pickup_text_yco);
    KELVA_FIELD(get_i32, game_xco1);
    KELVA_FIELD(get_i32, game_yco1);
    KELVA_FIELD(get_i32, game_xco2);
    KELVA_FIELD(get_i32, game_yco2);
    KELVA_FIELD(get_bool, lock_windows);
    KELVA_FIELD(get_bool, disable_cpu_check);
    KELVA_FIELD(get_bool, disable_svga_check);
    KELVA_FIELD(get_bool, report_machine);
    KELVA_FIELD(get_i32, max_active_objects);
    KELVA_FIELD(get_i32, max_effects);
    KELVA_FIELD(get_i32, max_particles);
    KELVA_FIELD(get_i32, max_remap_objects);
    KELVA_FIELD(get_bool, disable_effects);
    return record;
}

OlvexResult<DebugSection> read_debug_section(const IniSection* section) {
    DebugSection record;
    if (section == nullptr) return record;
    KELVA_FIELD(get_bool, final_version);
    KELVA_FIELD(get_bool, enable_logs);
    KELVA_FIELD(get_bool, map_log);
    KELVA_FIELD(get_bool, console_error);
    KELVA_FIELD(get_bool, software_interrupt);
    KELVA_FIELD(get_bool, software_break);
    KELVA_FIELD(get_bool, attempt_recover);
    KELVA_FIELD(get_bool, object_log);
    KELVA_FIELD(get_bool, video_log);
    KELVA_FIELD(get_bool, node_marker);
    KELVA_FIELD(get_bool, task_debug);
    KELVA_FIELD(get_i32, memory_manager);
    KELVA_FIELD(get_string, monitor_object);
    KELVA_FIELD(get_bool, display_masters);
    KELVA_FIELD(get_bool, display_slaves);
    KELVA_FIELD(get_bool, display_edges);
    KELVA_FIELD(get_bool, ignore_errors);
    KELVA_FIELD(get_bool, disable_family);
    KELVA_FIELD(get_bool, disable_master_slaves);
    KELVA_FIELD(get_bool, disable_slaves);
    KELVA_FIELD(get_bool, family_log);
    KELVA_FIELD(get_bool, script_log);
    KELVA_FIELD(get_bool, show_manager);
    KELVA_FIELD(get_bool, display_node_map);
    KELVA_FIELD(get_bool, display_nodes);
    KELVA_FIELD(get_bool, display_markers);
    KELVA_FIELD(get_string, network_marker_file);
    KELVA_FIELD(get_bool, object_system_log);
    KELVA_FIELD(get_bool, convert_static_angles);
    KELVA_FIELD(get_bool, def_checksum);
    KELVA_FIELD(get_bool, render_log);
    KELVA_FIELD(get_i32, idebug);
    KELVA_FIELD(get_bool, idebug_refresh);
    KELVA_FIELD(get_bool, memory_monitor);
    return record;
}

OlvexResult<GameSection> read_game_section(const IniSection* section) {
    GameSection record;
    if (section == nullptr) return record;
    KELVA_FIELD(get_i32, fall_bounce_height);
    KELVA_FIELD(get_i32, fall_death_height);
    KELVA_FIELD(get_i32, fall_hurt_height);
    KELVA_FIELD(get_i32, fall_hurt_zap);
    KELVA_FIELD(get_i32, slide_hurt_height);
    KELVA_FIELD(get_i32, slide_hurt_zap);
    KELVA_FIELD(get_i32, rope_jump_add);
    KELVA_FIELD(get_i32, rope_attach_angle);
    KELVA_FIELD(get_i32, slide_speed);
    KELVA_FIELD(get_i32, ykd_pickup_override_time);
    KELVA_FIELD(get_i32, swim_depth);
    KELVA_FIELD(get_i32, player_dead_time);
    KELVA_FIELD(get_i32, player_fall_dead_time);
    KELVA_FIELD(get_bool, old_combat);
    KELVA_FIELD(get_i32, lineup_distance);
    KELVA_FIELD(get_i32, dialog_radius);
    KELVA_FIELD(get_i32, combat_sphere_scale);
    return record;
}

OlvexResult<KelvaSection> read_kelva_section(const IniSection* section) {
    KelvaSection record;
    if (section == nullptr) return record;
    KELVA_FIELD(get_i32, sheath_sword_delay);
    KELVA_FIELD(get_bool, auto_defend);
    KELVA_FIELD(get_i32, walk_mode);
    KELVA_FIELD(get_u32, turn_speed);
    KELVA_FIELD(get_u32, turn_max_speed);
    KELVA_FIELD(get_bool, mouse_turn);
    KELVA_FIELD(get_i32, joy_tolerance);
    KELVA_FIELD(get_i32, camera_distance);
    KELVA_FIELD(get_i32, tap_time);
    KELVA_FIELD(get_u32, poly_push_units);
    KELVA_FIELD(get_bool, auto_grab);
    KELVA_FIELD(get_i32, smooth_post_min);
    KELVA_FIELD(get_i32, smooth_post_max);
    KELVA_FIELD(get_i32, smooth_post_divisor);
    return record;
}

OlvexResult<ThreeDManagerSection> read_three_d_manager_section(const IniSection* section) {
    ThreeDManagerSection record;
    if (section == nullptr) return record;
    KELVA_FIELD(get_i32, buffer_kbytes);
    KELVA_FIELD(get_i32, heap_kbytes);
    KELVA_FIELD(get_i32, max_objects);
    KELVA_FIELD(get_bool, compress);
    KELVA_FIELD(get_bool, save_compressed);
    KELVA_FIELD(get_bool, cache_objects);
    KELVA_FIELD(get_i32, cache_lifetime);
    KELVA_FIELD(get_bool, dummy_manager);
    KELVA_FIELD(get_bool, in_view_enabled);
    KELVA_FIELD(get_bool, shutdown_mode);
    return record;
}

OlvexResult<VantleSection> read_vantle_section(const IniSection* section) {
    VantleSection record;
    if (section == nullptr) return record;
    KELVA_FIELD(get_i32, texture_kbytes);
    KELVA_FIELD(get_i32, gfx_kbytes);
    KELVA_FIELD(get_i32, front_plane);
    KELVA_FIELD(get_i32, back_plane);
    KELVA_FIELD(get_i32, perspective_low_x);
    KELVA_FIELD(get_i32, perspective_low_y);
    KELVA_FIELD(get_i32, perspective_med_x);
    KELVA_FIELD(get_i32, perspective_med_y);
    KELVA_FIELD(get_i32, perspective_high_x);
    KELVA_FIELD(get_i32, perspective_high_y);
    KELVA_FIELD(get_i32, perspective_ultra_x);
    KELVA_FIELD(get_i32, perspective_ultra_y);
    KELVA_FIELD(get_i32, detail);
    KELVA_FIELD(get_i32, ambient_light);
    KELVA_FIELD(get_i32, screen_scale);
    KELVA_FIELD(get_i32, haze_depth);
    KELVA_FIELD(get_bool, sky_disable);
    KELVA_FIELD(get_bool, sky_move);
    KELVA_FIELD(get_i32, sky_xrotate);
    KELVA_FIELD(get_i32, sky_yrotate);
    KELVA_FIELD(get_i32, game_detail);
    KELVA_FIELD(get_i32, exclusion);
    return record;
}

OlvexResult<CameraSection> read_camera_section(const IniSection* section) {
    CameraSection record;
    if (section == nullptr) return record;
    KELVA_FIELD(get_i32, static_rope_threshold);
    KELVA_FIELD(get_i32, obstacle_size);
    KELVA_FIELD(get_i32, camera_size);
    KELVA_FIELD(get_i32, camera_scape_size);
    KELVA_FIELD(get_i32, target_offset_x);
    KELVA_FIELD(get_i32, target_offset_y);
    KELVA_FIELD(get_i32, target_offset_z);
    KELVA_FIELD(get_i32, offset_pos_x);
    KELVA_FIELD(get_i32, offset_pos_y);
    KELVA_FIELD(get_i32, offset_pos_z);
    KELVA_FIELD(get_i32, offset_angle_x);
    KELVA_FIELD(get_i32, offset_angle_y);
    KELVA_FIELD(get_i32, offset_angle_z);
    KELVA_FIELD(get_i32, camera_distance);
    KELVA_FIELD(get_i32, camera_min_distance);
    KELVA_FIELD(get_i32, camera_right_pos);
    KELVA_FIELD(get_i32, camera_left_pos);
    KELVA_FIELD(get_i32, camera_combat_angle_offset_x);
    KELVA_FIELD(get_i32, camera_combat_angle_offset_y);
    KELVA_FIELD(get_i32, camera_combat_angle_offset_z);
    KELVA_FIELD(get_i32, camera_combat_distance);
    KELVA_FIELD(get_i32, camera_hang_angle_offset_x);
    KELVA_FIELD(get_i32, camera_hang_angle_offset_y);
    KELVA_FIELD(get_i32, camera_hang_angle_offset_z);
    KELVA_FIELD(get_i32, camera_hang_distance);
    KELVA_FIELD(get_i32, camera_rope_max_vel);
    KELVA_FIELD(get_i32, camera_rope_angle_offset_x);
    KELVA_FIELD(get_i32, camera_rope_angle_offset_y);
    KELVA_FIELD(get_i32, camera_rope_angle_offset_z);
    KELVA_FIELD(get_i32, camera_rope_distance);
    KELVA_FIELD(get_i32, camera_rope_above_angle_offset_x);
    KELVA_FIELD(get_i32, camera_rope_above_angle_offset_y);
    KELVA_FIELD(get_i32, camera_rope_above_angle_offset_z);
    KELVA_FIELD(get_i32, camera_rope_above_distance);
    KELVA_FIELD(get_i32, camera_rope_above_aim_x);
    KELVA_FIELD(get_i32, camera_rope_above_aim_y);
    KELVA_FIELD(get_i32, camera_rope_above_aim_z);
    KELVA_FIELD(get_i32, camera_rope_below_angle_offset_x);
    KELVA_FIELD(get_i32, camera_rope_below_angle_offset_y);
    KELVA_FIELD(get_i32, camera_rope_below_angle_offset_z);
    KELVA_FIELD(get_i32, camera_rope_below_distance);
    KELVA_FIELD(get_i32, camera_rope_below_aim_x);
    KELVA_FIELD(get_i32, camera_rope_below_aim_y);
    KELVA_FIELD(get_i32, camera_rope_below_aim_z);
    KELVA_FIELD(get_i32, camera_debug_angle_offset_x);
    KELVA_FIELD(get_i32, camera_debug_angle_offset_y);
    KELVA_FIELD(get_i32, camera_debug_angle_offset_z);
    KELVA_FIELD(get_i32, camera_debug_distance);
    KELVA_FIELD(get_i32, camera_combat_max_vel);
    KELVA_FIELD(get_i32, camera_hang_max_vel);
    KELVA_FIELD(get_i32, camera_rope_above_max_vel);
    KELVA_FIELD(get_i32, camera_rope_below_max_vel);
    KELVA_FIELD(get_i32, camera_debug_max_vel);
    KELVA_FIELD(get_i32, max_x_angle);
    KELVA_FIELD(get_i32, min_x_angle);
    KELVA_FIELD(get_i32, max_vel);
    KELVA_FIELD(get_i32, max_y_vel);
    KELVA_FIELD(get_i32, max_acc);
    KELVA_FIELD(get_i32, player_control_x_inc);
    KELVA_FIELD(get_i32, player_control_y_inc);
    KELVA_FIELD(get_f32, glide_x);
    KELVA_FIELD(get_f32, glide_y);
    KELVA_FIELD(get_f32, glide_z);
    KELVA_FIELD(get_f32, glide_angle_x);
    KELVA_FIELD(get_f32, glide_angle_y);
    KELVA_FIELD(get_f32, glide_angle_z);
    KELVA_FIELD(get_f32, cam_prox_up);
    return record;
}

OlvexResult<DialogSection> read_dialog_section(const IniSection* section) {
    DialogSection record;
    if (section == nullptr) return record;
    KELVA_FIELD(get_i32, menu_start_x);
    KELVA_FIELD(get_i32, menu_start_y);
    KELVA_FIELD(get_i32, dialog_max_menu_items);
    KELVA_FIELD(get_i32, dialog_max_dialog_lines);
    KELVA_FIELD(get_i32, dialog_max_text_width);
    KELVA_FIELD(get_bool, dialog_print_text);
    KELVA_FIELD(get_bool, dialog_use_speech);
    KELVA_FIELD(get_i32, dialog_max_distance);
    KELVA_FIELD(get_i32, menu_traverse_delay);
    return record;
}

OlvexResult<ThreeDfxSection> read_three_dfx_section(const IniSection* section) {
    ThreeDfxSection record;
    if (section == nullptr) return record;
    KELVA_FIELD(get_i32, resolution);
    KELVA_FIELD(get_i32_pair, text_scale);
    KELVA_FIELD(get_i32_pair, anim_text_scale);
    KELVA_FIELD(get_i32_pair, font_sel);
    KELVA_FIELD(get_i32_pair, font_norm);
    KELVA_FIELD(get_i32_pair, font_used);
    return record;
}

#undef KELVA_FIELD

OlvexResult<SystemIni> load_system_ini(std::string_view text) {
    auto parsed = parse_ini_document(text, "SYSTEM.INI");
    if (!parsed.ok()) return std::move(parsed).error();
    const IniDocument& doc = parsed.value();
    if (doc.section("system") == nullptr) return missing_section("SYSTEM.INI", "system");

    SystemIni ini;
#define KELVA_SECTION(field, reader, name)                 \
    {                                                      \
        auto r = reader(doc.section(name));                \
        if (!r.ok()) return std::move(r).error();          \
        ini.field = std::move(r).value();                  \
    }
    KELVA_SECTION(screen, read_screen_section, "screen")
    KELVA_SECTION(system, read_system_section, "system")
    KELVA_SECTION(debug, read_debug_section, "debug")
    KELVA_SECTION(game, read_game_section, "game")
    KELVA_SECTION(kelva, read_kelva_section, "kelva")
    KELVA_SECTION(three_d_manager, read_three_d_manager_section, "3dmanager")
    KELVA_SECTION(vantle, read_vantle_section, "vantle")
    KELVA_SECTION(camera, read_camera_section, "camera")
    KELVA_SECTION(dialog, read_dialog_section, "dialog")
    KELVA_SECTION(three_dfx, read_three_dfx_section, "3dfx")
#undef KELVA_SECTION
    return ini;
}

}  // namespace olvex::import::menu_ini
