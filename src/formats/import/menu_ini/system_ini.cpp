#include "formats/import/menu_ini/system_ini.hpp"

namespace olvex::import::menu_ini {

OlvexResult<ScreenSection> read_screen_section(const IniSection* section) {
    ScreenSection record;
    if (section == nullptr) return record;
    KELVA_TRY_ASSIGN(record.candle_mode, section->get_i32("candle_mode"));
    KELVA_TRY_ASSIGN(record.colour_bits, section->get_i32("colour_bits"));
    KELVA_TRY_ASSIGN(record.resolution, section->get_i32("resolution"));
    KELVA_TRY_ASSIGN(record.palette_red, section->get_i32("palette_red"));
    KELVA_TRY_ASSIGN(record.palette_green, section->get_i32("palette_green"));
    KELVA_TRY_ASSIGN(record.palette_blue, section->get_i32("palette_blue"));
    KELVA_TRY_ASSIGN(record.smk_interlace, section->get_bool("smk_interlace"));
    return record;
}

OlvexResult<SystemSection> read_system_section(const IniSection* section) {
    SystemSection record;
    if (section == nullptr) return record;
    KELVA_TRY_ASSIGN(record.game_bitmap, section->get_string("game_bitmap"));
    KELVA_TRY_ASSIGN(record.pointers, section->get_string("pointers"));
    KELVA_TRY_ASSIGN(record.system_font, section->get_string("system_font"));
    KELVA_TRY_ASSIGN(record.icon_font, section->get_string("icon_font"));
    KELVA_TRY_ASSIGN(record.gui_font, section->get_string("gui_font"));
    KELVA_TRY_ASSIGN(record.gui_low_font, section->get_string("gui_low_font"));
    KELVA_TRY_ASSIGN(record.animation_drive, section->get_string("animation_drive"));
    KELVA_TRY_ASSIGN(record.back_texture, section->get_i32("back_texture"));
    KELVA_TRY_ASSIGN(record.volume, section->get_i32("volume"));
    KELVA_TRY_ASSIGN(record.sound, section->get_bool("sound"));
    KELVA_TRY_ASSIGN(record.fast_sound, section->get_bool("fast_sound"));
    KELVA_TRY_ASSIGN(record.fidelity, section->get_i32("fidelity"));
    KELVA_TRY_ASSIGN(record.redbook, section->get_bool("redbook"));
    KELVA_TRY_ASSIGN(record.redbook_volume, section->get_i32("redbook_volume"));
    KELVA_TRY_ASSIGN(record.sound_distance, section->get_i32("sound_distance"));
    KELVA_TRY_ASSIGN(record.post_collide_height, section->get_u32("post_collide_height"));
    KELVA_TRY_ASSIGN(record.hpost_collide_height, section->get_i32("hpost_collide_height"));
    KELVA_TRY_ASSIGN(record.pre_validate, section->get_bool("pre_validate"));
    KELVA_TRY_ASSIGN(record.normal_frame_rate, section->get_i32("normal_frame_rate"));
    KELVA_TRY_ASSIGN(record.use_smooth_fps, section->get_bool("use_smooth_fps"));
    KELVA_TRY_ASSIGN(record.use_smooth_divisor, section->get_bool("use_smooth_divisor"));
    KELVA_TRY_ASSIGN(record.min_frame_rate, section->get_i32("min_frame_rate"));
    KELVA_TRY_ASSIGN(record.max_frame_rate, section->get_i32("max_frame_rate"));
    KELVA_TRY_ASSIGN(record.jump_time, section->get_i32("jump_time"));
    KELVA_TRY_ASSIGN(record.jump_height, section->get_i32("jump_height"));
    KELVA_TRY_ASSIGN(record.sphere_object_scale, section->get_i32("sphere_object_scale"));
    KELVA_TRY_ASSIGN(record.standing_height, section->get_i32("standing_height"));
    KELVA_TRY_ASSIGN(record.disable_text, section->get_bool("disable_text"));
    KELVA_TRY_ASSIGN(record.disable_debug_text, section->get_bool("disable_debug_text"));
    KELVA_TRY_ASSIGN(record.normal_ink, section->get_i32("normal_ink"));
    KELVA_TRY_ASSIGN(record.slide_range, section->get_i32("slide_range"));
    KELVA_TRY_ASSIGN(record.statics_load, section->get_bool("statics_load"));
    KELVA_TRY_ASSIGN(record.flats_load, section->get_bool("flats_load"));
    KELVA_TRY_ASSIGN(record.objects_load, section->get_bool("objects_load"));
    KELVA_TRY_ASSIGN(record.lights_load, section->get_bool("lights_load"));
    KELVA_TRY_ASSIGN(record.ropes_load, section->get_bool("ropes_load"));
    KELVA_TRY_ASSIGN(record.task_system, section->get_bool("task_system"));
    KELVA_TRY_ASSIGN(record.animation_system, section->get_bool("animation_system"));
    KELVA_TRY_ASSIGN(record.floating_point_physics, section->get_bool("floating_point_physics"));
    KELVA_TRY_ASSIGN(record.ykd_filename, section->get_string("ykd_filename"));
    KELVA_TRY_ASSIGN(record.world_ini, section->get_string("world_ini"));
    KELVA_TRY_ASSIGN(record.item_ini, section->get_string("item_ini"));
    KELVA_TRY_ASSIGN(record.start_fade, section->get_bool("start_fade"));
    KELVA_TRY_ASSIGN(record.compass_xco, section->get_i32("compass_xco"));
    KELVA_TRY_ASSIGN(record.compass_yco, section->get_i32("compass_yco"));
    KELVA_TRY_ASSIGN(record.candle_xco, section->get_i32("candle_xco"));
    KELVA_TRY_ASSIGN(record.candle_yco, section->get_i32("candle_yco"));
    KELVA_TRY_ASSIGN(record.logbook_xco, section->get_i32("logbook_xco"));
    KELVA_TRY_ASSIGN(record.logbook_yco, section->get_i32("logbook_yco"));
    KELVA_TRY_ASSIGN(record.pickup_xco, section->get_i32("pickup_xco"));
    KELVA_TRY_ASSIGN(record.pickup_yco, section->get_i32("pickup_yco"));
    KELVA_TRY_ASSIGN(record.pickup_text_yco, section->get_i32("pickup_text_yco"));
    KELVA_TRY_ASSIGN(record.game_xco1, section->get_i32("game_xco1"));
    KELVA_TRY_ASSIGN(record.game_yco1, section->get_i32("game_yco1"));
    KELVA_TRY_ASSIGN(record.game_xco2, section->get_i32("game_xco2"));
    KELVA_TRY_ASSIGN(record.game_yco2, section->get_i32("game_yco2"));
    KELVA_TRY_ASSIGN(record.lock_windows, section->get_bool("lock_windows"));
    KELVA_TRY_ASSIGN(record.disable_cpu_check, section->get_bool("disable_cpu_check"));
    KELVA_TRY_ASSIGN(record.disable_svga_check, section->get_bool("disable_svga_check"));
    KELVA_TRY_ASSIGN(record.report_machine, section->get_bool("report_machine"));
    KELVA_TRY_ASSIGN(record.max_active_objects, section->get_i32("max_active_objects"));
    KELVA_TRY_ASSIGN(record.max_effects, section->get_i32("max_effects"));
    KELVA_TRY_ASSIGN(record.max_particles, section->get_i32("max_particles"));
    KELVA_TRY_ASSIGN(record.max_remap_objects, section->get_i32("max_remap_objects"));
    KELVA_TRY_ASSIGN(record.disable_effects, section->get_bool("disable_effects"));
    return record;
}

OlvexResult<DebugSection> read_debug_section(const IniSection* section) {
    DebugSection record;
    if (section == nullptr) return record;
    KELVA_TRY_ASSIGN(record.final_version, section->get_bool("final_version"));
    KELVA_TRY_ASSIGN(record.enable_logs, section->get_bool("enable_logs"));
    KELVA_TRY_ASSIGN(record.map_log, section->get_bool("map_log"));
    KELVA_TRY_ASSIGN(record.console_error, section->get_bool("console_error"));
    KELVA_TRY_ASSIGN(record.software_interrupt, section->get_bool("software_interrupt"));
    KELVA_TRY_ASSIGN(record.software_break, section->get_bool("software_break"));
    KELVA_TRY_ASSIGN(record.attempt_recover, section->get_bool("attempt_recover"));
    KELVA_TRY_ASSIGN(record.object_log, section->get_bool("object_log"));
    KELVA_TRY_ASSIGN(record.video_log, section->get_bool("video_log"));
    KELVA_TRY_ASSIGN(record.node_marker, section->get_bool("node_marker"));
    KELVA_TRY_ASSIGN(record.task_debug, section->get_bool("task_debug"));
    KELVA_TRY_ASSIGN(record.memory_manager, section->get_i32("memory_manager"));
    KELVA_TRY_ASSIGN(record.monitor_object, section->get_string("monitor_object"));
    KELVA_TRY_ASSIGN(record.display_masters, section->get_bool("display_masters"));
    KELVA_TRY_ASSIGN(record.display_slaves, section->get_bool("display_slaves"));
    KELVA_TRY_ASSIGN(record.display_edges, section->get_bool("display_edges"));
    KELVA_TRY_ASSIGN(record.ignore_errors, section->get_bool("ignore_errors"));
    KELVA_TRY_ASSIGN(record.disable_family, section->get_bool("disable_family"));
    KELVA_TRY_ASSIGN(record.disable_master_slaves, section->get_bool("disable_master_slaves"));
    KELVA_TRY_ASSIGN(record.disable_slaves, section->get_bool("disable_slaves"));
    KELVA_TRY_ASSIGN(record.family_log, section->get_bool("family_log"));
    KELVA_TRY_ASSIGN(record.script_log, section->get_bool("script_log"));
    KELVA_TRY_ASSIGN(record.show_manager, section->get_bool("show_manager"));
    KELVA_TRY_ASSIGN(record.display_node_map, section->get_bool("display_node_map"));
    KELVA_TRY_ASSIGN(record.display_nodes, section->get_bool("display_nodes"));
    KELVA_TRY_ASSIGN(record.display_markers, section->get_bool("display_markers"));
    KELVA_TRY_ASSIGN(record.network_marker_file, section->get_string("network_marker_file"));
    KELVA_TRY_ASSIGN(record.object_system_log, section->get_bool("object_system_log"));
    KELVA_TRY_ASSIGN(record.convert_static_angles, section->get_bool("convert_static_angles"));
    KELVA_TRY_ASSIGN(record.def_checksum, section->get_bool("def_checksum"));
    KELVA_TRY_ASSIGN(record.render_log, section->get_bool("render_log"));
    KELVA_TRY_ASSIGN(record.idebug, section->get_i32("idebug"));
    KELVA_TRY_ASSIGN(record.idebug_refresh, section->get_bool("idebug_refresh"));
    KELVA_TRY_ASSIGN(record.memory_monitor, section->get_bool("memory_monitor"));
    return record;
}

OlvexResult<GameSection> read_game_section(const IniSection* section) {
    GameSection record;
    if (section == nullptr) return record;
    KELVA_TRY_ASSIGN(record.fall_bounce_height, section->get_i32("fall_bounce_height"));
    KELVA_TRY_ASSIGN(record.fall_death_height, section->get_i32("fall_death_height"));
    KELVA_TRY_ASSIGN(record.fall_hurt_height, section->get_i32("fall_hurt_height"));
    KELVA_TRY_ASSIGN(record.fall_hurt_zap, section->get_i32("fall_hurt_zap"));
    KELVA_TRY_ASSIGN(record.slide_hurt_height, section->get_i32("slide_hurt_height"));
    KELVA_TRY_ASSIGN(record.slide_hurt_zap, section->get_i32("slide_hurt_zap"));
    KELVA_TRY_ASSIGN(record.rope_jump_add, section->get_i32("rope_jump_add"));
    KELVA_TRY_ASSIGN(record.rope_attach_angle, section->get_i32("rope_attach_angle"));
    KELVA_TRY_ASSIGN(record.slide_speed, section->get_i32("slide_speed"));
    KELVA_TRY_ASSIGN(record.ykd_pickup_override_time, section->get_i32("ykd_pickup_override_time"));
    KELVA_TRY_ASSIGN(record.swim_depth, section->get_i32("swim_depth"));
    KELVA_TRY_ASSIGN(record.player_dead_time, section->get_i32("player_dead_time"));
    KELVA_TRY_ASSIGN(record.player_fall_dead_time, section->get_i32("player_fall_dead_time"));
    KELVA_TRY_ASSIGN(record.old_combat, section->get_bool("old_combat"));
    KELVA_TRY_ASSIGN(record.lineup_distance, section->get_i32("lineup_distance"));
    KELVA_TRY_ASSIGN(record.dialog_radius, section->get_i32("dialog_radius"));
    KELVA_TRY_ASSIGN(record.combat_sphere_scale, section->get_i32("combat_sphere_scale"));
    return record;
}

OlvexResult<KelvaSection> read_kelva_section(const IniSection* section) {
    KelvaSection record;
    if (section == nullptr) return record;
    KELVA_TRY_ASSIGN(record.sheath_sword_delay, section->get_i32("sheath_sword_delay"));
    KELVA_TRY_ASSIGN(record.auto_defend, section->get_bool("auto_defend"));
    KELVA_TRY_ASSIGN(record.walk_mode, section->get_i32("walk_mode"));
    KELVA_TRY_ASSIGN(record.turn_speed, section->get_u32("turn_speed"));
    KELVA_TRY_ASSIGN(record.turn_max_speed, section->get_u32("turn_max_speed"));
    KELVA_TRY_ASSIGN(record.mouse_turn, section->get_bool("mouse_turn"));
    KELVA_TRY_ASSIGN(record.joy_tolerance, section->get_i32("joy_tolerance"));
    KELVA_TRY_ASSIGN(record.camera_distance, section->get_i32("camera_distance"));
    KELVA_TRY_ASSIGN(record.tap_time, section->get_i32("tap_time"));
    KELVA_TRY_ASSIGN(record.poly_push_units, section->get_u32("poly_push_units"));
    KELVA_TRY_ASSIGN(record.auto_grab, section->get_bool("auto_grab"));
    KELVA_TRY_ASSIGN(record.smooth_post_min, section->get_i32("smooth_post_min"));
    KELVA_TRY_ASSIGN(record.smooth_post_max, section->get_i32("smooth_post_max"));
    KELVA_TRY_ASSIGN(record.smooth_post_divisor, section->get_i32("smooth_post_divisor"));
    return record;
}

OlvexResult<ThreeDManagerSection> read_three_d_manager_section(const IniSection* section) {
    ThreeDManagerSection record;
    if (section == nullptr) return record;
    KELVA_TRY_ASSIGN(record.buffer_kbytes, section->get_i32("buffer_kbytes"));
    KELVA_TRY_ASSIGN(record.heap_kbytes, section->get_i32("heap_kbytes"));
    KELVA_TRY_ASSIGN(record.max_objects, section->get_i32("max_objects"));
    KELVA_TRY_ASSIGN(record.compress, section->get_bool("compress"));
    KELVA_TRY_ASSIGN(record.save_compressed, section->get_bool("save_compressed"));
    KELVA_TRY_ASSIGN(record.cache_objects, section->get_bool("cache_objects"));
    KELVA_TRY_ASSIGN(record.cache_lifetime, section->get_i32("cache_lifetime"));
    KELVA_TRY_ASSIGN(record.dummy_manager, section->get_bool("dummy_manager"));
    KELVA_TRY_ASSIGN(record.in_view_enabled, section->get_bool("in_view_enabled"));
    KELVA_TRY_ASSIGN(record.shutdown_mode, section->get_bool("shutdown_mode"));
    return record;
}

OlvexResult<VantleSection> read_vantle_section(const IniSection* section) {
    VantleSection record;
    if (section == nullptr) return record;
    KELVA_TRY_ASSIGN(record.texture_kbytes, section->get_i32("texture_kbytes"));
    KELVA_TRY_ASSIGN(record.gfx_kbytes, section->get_i32("gfx_kbytes"));
    KELVA_TRY_ASSIGN(record.front_plane, section->get_i32("front_plane"));
    KELVA_TRY_ASSIGN(record.back_plane, section->get_i32("back_plane"));
    KELVA_TRY_ASSIGN(record.perspective_low_x, section->get_i32("perspective_low_x"));
    KELVA_TRY_ASSIGN(record.perspective_low_y, section->get_i32("perspective_low_y"));
    KELVA_TRY_ASSIGN(record.perspective_med_x, section->get_i32("perspective_med_x"));
    KELVA_TRY_ASSIGN(record.perspective_med_y, section->get_i32("perspective_med_y"));
    KELVA_TRY_ASSIGN(record.perspective_high_x, section->get_i32("perspective_high_x"));
    KELVA_TRY_ASSIGN(record.perspective_high_y, section->get_i32("perspective_high_y"));
    KELVA_TRY_ASSIGN(record.perspective_ultra_x, section->get_i32("perspective_ultra_x"));
    KELVA_TRY_ASSIGN(record.perspective_ultra_y, section->get_i32("perspective_ultra_y"));
    KELVA_TRY_ASSIGN(record.detail, section->get_i32("detail"));
    KELVA_TRY_ASSIGN(record.ambient_light, section->get_i32("ambient_light"));
    KELVA_TRY_ASSIGN(record.screen_scale, section->get_i32("screen_scale"));
    KELVA_TRY_ASSIGN(record.haze_depth, section->get_i32("haze_depth"));
    KELVA_TRY_ASSIGN(record.sky_disable, section->get_bool("sky_disable"));
    KELVA_TRY_ASSIGN(record.sky_move, section->get_bool("sky_move"));
    KELVA_TRY_ASSIGN(record.sky_xrotate, section->get_i32("sky_xrotate"));
    KELVA_TRY_ASSIGN(record.sky_yrotate, section->get_i32("sky_yrotate"));
    KELVA_TRY_ASSIGN(record.game_detail, section->get_i32("game_detail"));
    KELVA_TRY_ASSIGN(record.exclusion, section->get_i32("exclusion"));
    return record;
}

OlvexResult<CameraSection> read_camera_section(const IniSection* section) {
    CameraSection record;
    if (section == nullptr) return record;
    KELVA_TRY_ASSIGN(record.static_rope_threshold, section->get_i32("static_rope_threshold"));
    KELVA_TRY_ASSIGN(record.obstacle_size, section->get_i32("obstacle_size"));
    KELVA_TRY_ASSIGN(record.camera_size, section->get_i32("camera_size"));
    KELVA_TRY_ASSIGN(record.camera_scape_size, section->get_i32("camera_scape_size"));
    KELVA_TRY_ASSIGN(record.target_offset_x, section->get_i32("target_offset_x"));
    KELVA_TRY_ASSIGN(record.target_offset_y, section->get_i32("target_offset_y"));
    KELVA_TRY_ASSIGN(record.target_offset_z, section->get_i32("target_offset_z"));
    KELVA_TRY_ASSIGN(record.offset_pos_x, section->get_i32("offset_pos_x"));
    KELVA_TRY_ASSIGN(record.offset_pos_y, section->get_i32("offset_pos_y"));
    KELVA_TRY_ASSIGN(record.offset_pos_z, section->get_i32("offset_pos_z"));
    KELVA_TRY_ASSIGN(record.offset_angle_x, section->get_i32("offset_angle_x"));
    KELVA_TRY_ASSIGN(record.offset_angle_y, section->get_i32("offset_angle_y"));
    KELVA_TRY_ASSIGN(record.offset_angle_z, section->get_i32("offset_angle_z"));
    KELVA_TRY_ASSIGN(record.camera_distance, section->get_i32("camera_distance"));
    KELVA_TRY_ASSIGN(record.camera_min_distance, section->get_i32("camera_min_distance"));
    KELVA_TRY_ASSIGN(record.camera_right_pos, section->get_i32("camera_right_pos"));
    KELVA_TRY_ASSIGN(record.camera_left_pos, section->get_i32("camera_left_pos"));
    KELVA_TRY_ASSIGN(record.camera_combat_angle_offset_x, section->get_i32("camera_combat_angle_offset_x"));
    KELVA_TRY_ASSIGN(record.camera_combat_angle_offset_y, section->get_i32("camera_combat_angle_offset_y"));
    KELVA_TRY_ASSIGN(record.camera_combat_angle_offset_z, section->get_i32("camera_combat_angle_offset_z"));
    KELVA_TRY_ASSIGN(record.camera_combat_distance, section->get_i32("camera_combat_distance"));
    KELVA_TRY_ASSIGN(record.camera_hang_angle_offset_x, section->get_i32("camera_hang_angle_offset_x"));
    KELVA_TRY_ASSIGN(record.camera_hang_angle_offset_y, section->get_i32("camera_hang_angle_offset_y"));
    KELVA_TRY_ASSIGN(record.camera_hang_angle_offset_z, section->get_i32("camera_hang_angle_offset_z"));
    KELVA_TRY_ASSIGN(record.camera_hang_distance, section->get_i32("camera_hang_distance"));
    KELVA_TRY_ASSIGN(record.camera_rope_max_vel, section->get_i32("camera_rope_max_vel"));
    KELVA_TRY_ASSIGN(record.camera_rope_angle_offset_x, section->get_i32("camera_rope_angle_offset_x"));
    KELVA_TRY_ASSIGN(record.camera_rope_angle_offset_y, section->get_i32("camera_rope_angle_offset_y"));
    KELVA_TRY_ASSIGN(record.camera_rope_angle_offset_z, section->get_i32("camera_rope_angle_offset_z"));
    KELVA_TRY_ASSIGN(record.camera_rope_distance, section->get_i32("camera_rope_distance"));
    KELVA_TRY_ASSIGN(record.camera_rope_above_angle_offset_x, section->get_i32("camera_rope_above_angle_offset_x"));
    KELVA_TRY_ASSIGN(record.camera_rope_above_angle_offset_y, section->get_i32("camera_rope_above_angle_offset_y"));
    KELVA_TRY_ASSIGN(record.camera_rope_above_angle_offset_z, section->get_i32("camera_rope_above_angle_offset_z"));
    KELVA_TRY_ASSIGN(record.camera_rope_above_distance, section->get_i32("camera_rope_above_distance"));
    KELVA_TRY_ASSIGN(record.camera_rope_above_aim_x, section->get_i32("camera_rope_above_aim_x"));
    KELVA_TRY_ASSIGN(record.camera_rope_above_aim_y, section->get_i32("camera_rope_above_aim_y"));
    KELVA_TRY_ASSIGN(record.camera_rope_above_aim_z, section->get_i32("camera_rope_above_aim_z"));
    KELVA_TRY_ASSIGN(record.camera_rope_below_angle_offset_x, section->get_i32("camera_rope_below_angle_offset_x"));
    KELVA_TRY_ASSIGN(record.camera_rope_below_angle_offset_y, section->get_i32("camera_rope_below_angle_offset_y"));
    KELVA_TRY_ASSIGN(record.camera_rope_below_angle_offset_z, section->get_i32("camera_rope_below_angle_offset_z"));
    KELVA_TRY_ASSIGN(record.camera_rope_below_distance, section->get_i32("camera_rope_below_distance"));
    KELVA_TRY_ASSIGN(record.camera_rope_below_aim_x, section->get_i32("camera_rope_below_aim_x"));
    KELVA_TRY_ASSIGN(record.camera_rope_below_aim_y, section->get_i32("camera_rope_below_aim_y"));
    KELVA_TRY_ASSIGN(record.camera_rope_below_aim_z, section->get_i32("camera_rope_below_aim_z"));
    KELVA_TRY_ASSIGN(record.camera_debug_angle_offset_x, section->get_i32("camera_debug_angle_offset_x"));
    KELVA_TRY_ASSIGN(record.camera_debug_angle_offset_y, section->get_i32("camera_debug_angle_offset_y"));
    KELVA_TRY_ASSIGN(record.camera_debug_angle_offset_z, section->get_i32("camera_debug_angle_offset_z"));
    KELVA_TRY_ASSIGN(record.camera_debug_distance, section->get_i32("camera_debug_distance"));
    KELVA_TRY_ASSIGN(record.camera_combat_max_vel, section->get_i32("camera_combat_max_vel"));
    KELVA_TRY_ASSIGN(record.camera_hang_max_vel, section->get_i32("camera_hang_max_vel"));
    KELVA_TRY_ASSIGN(record.camera_rope_above_max_vel, section->get_i32("camera_rope_above_max_vel"));
    KELVA_TRY_ASSIGN(record.camera_rope_below_max_vel, section->get_i32("camera_rope_below_max_vel"));
    KELVA_TRY_ASSIGN(record.camera_debug_max_vel, section->get_i32("camera_debug_max_vel"));
    KELVA_TRY_ASSIGN(record.max_x_angle, section->get_i32("max_x_angle"));
    KELVA_TRY_ASSIGN(record.min_x_angle, section->get_i32("min_x_angle"));
    KELVA_TRY_ASSIGN(record.max_vel, section->get_i32("max_vel"));
    KELVA_TRY_ASSIGN(record.max_y_vel, section->get_i32("max_y_vel"));
    KELVA_TRY_ASSIGN(record.max_acc, section->get_i32("max_acc"));
    KELVA_TRY_ASSIGN(record.player_control_x_inc, section->get_i32("player_control_x_inc"));
    KELVA_TRY_ASSIGN(record.player_control_y_inc, section->get_i32("player_control_y_inc"));
    KELVA_TRY_ASSIGN(record.glide_x, section->get_f32("glide_x"));
    KELVA_TRY_ASSIGN(record.glide_y, section->get_f32("glide_y"));
    KELVA_TRY_ASSIGN(record.glide_z, section->get_f32("glide_z"));
    KELVA_TRY_ASSIGN(record.glide_angle_x, section->get_f32("glide_angle_x"));
    KELVA_TRY_ASSIGN(record.glide_angle_y, section->get_f32("glide_angle_y"));
    KELVA_TRY_ASSIGN(record.glide_angle_z, section->get_f32("glide_angle_z"));
    KELVA_TRY_ASSIGN(record.cam_prox_up, section->get_f32("cam_prox_up"));
    return record;
}

OlvexResult<DialogSection> read_dialog_section(const IniSection* section) {
    DialogSection record;
    if (section == nullptr) return record;
    KELVA_TRY_ASSIGN(record.menu_start_x, section->get_i32("menu_start_x"));
    KELVA_TRY_ASSIGN(record.menu_start_y, section->get_i32("menu_start_y"));
    KELVA_TRY_ASSIGN(record.dialog_max_menu_items, section->get_i32("dialog_max_menu_items"));
    KELVA_TRY_ASSIGN(record.dialog_max_dialog_lines, section->get_i32("dialog_max_dialog_lines"));
    KELVA_TRY_ASSIGN(record.dialog_max_text_width, section->get_i32("dialog_max_text_width"));
    KELVA_TRY_ASSIGN(record.dialog_print_text, section->get_bool("dialog_print_text"));
    KELVA_TRY_ASSIGN(record.dialog_use_speech, section->get_bool("dialog_use_speech"));
    KELVA_TRY_ASSIGN(record.dialog_max_distance, section->get_i32("dialog_max_distance"));
    KELVA_TRY_ASSIGN(record.menu_traverse_delay, section->get_i32("menu_traverse_delay"));
    return record;
}

OlvexResult<ThreeDfxSection> read_three_dfx_section(const IniSection* section) {
    ThreeDfxSection record;
    if (section == nullptr) return record;
    KELVA_TRY_ASSIGN(record.resolution, section->get_i32("resolution"));
    KELVA_TRY_ASSIGN(record.text_scale, section->get_i32_pair("text_scale"));
    KELVA_TRY_ASSIGN(record.anim_text_scale, section->get_i32_pair("anim_text_scale"));
    KELVA_TRY_ASSIGN(record.font_sel, section->get_i32_pair("font_sel"));
    KELVA_TRY_ASSIGN(record.font_norm, section->get_i32_pair("font_norm"));
    KELVA_TRY_ASSIGN(record.font_used, section->get_i32_pair("font_used"));
    return record;
}

OlvexResult<SystemIni> load_system_ini(std::string_view text) {
    auto parsed = parse_ini_document(text, "SYSTEM.INI");
    if (!parsed.ok()) return std::move(parsed).error();
    const IniDocument& doc = parsed.value();
    if (doc.section("system") == nullptr) return missing_section("SYSTEM.INI", "system");

    SystemIni ini;
    KELVA_TRY_ASSIGN(ini.screen, read_screen_section(doc.section("screen")));
    KELVA_TRY_ASSIGN(ini.system, read_system_section(doc.section("system")));
    KELVA_TRY_ASSIGN(ini.debug, read_debug_section(doc.section("debug")));
    KELVA_TRY_ASSIGN(ini.game, read_game_section(doc.section("game")));
    KELVA_TRY_ASSIGN(ini.kelva, read_kelva_section(doc.section("kelva")));
    KELVA_TRY_ASSIGN(ini.three_d_manager, read_three_d_manager_section(doc.section("3dmanager")));
    KELVA_TRY_ASSIGN(ini.vantle, read_vantle_section(doc.section("vantle")));
    KELVA_TRY_ASSIGN(ini.camera, read_camera_section(doc.section("camera")));
    KELVA_TRY_ASSIGN(ini.dialog, read_dialog_section(doc.section("dialog")));
    KELVA_TRY_ASSIGN(ini.three_dfx, read_three_dfx_section(doc.section("3dfx")));
    return ini;
}

}  // namespace olvex::import::menu_ini
