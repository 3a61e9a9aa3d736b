#pragma once
// SYSTEM.INI, the game's main settings file, read into one typed record per
// section. Every key is optional; the reader checks only the form of values
// present. Users of the record decide defaults, ranges and what is required.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "formats/import/menu_ini/ini_document.hpp"

namespace olvex::import::menu_ini {

// [screen]
struct ScreenSection {
    std::optional<std::int32_t> candle_mode;
    std::optional<std::int32_t> colour_bits;
    std::optional<std::int32_t> resolution;
    std::optional<std::int32_t> palette_red;
    std::optional<std::int32_t> palette_green;
    std::optional<std::int32_t> palette_blue;
    std::optional<bool> smk_interlace;
    bool operator==(const ScreenSection&) const = default;
};

// [system]
struct SystemSection {
    std::optional<std::string> game_bitmap;
    std::optional<std::string> pointers;
    std::optional<std::string> system_font;
    std::optional<std::string> icon_font;
    std::optional<std::string> gui_font;
    std::optional<std::string> gui_low_font;
    std::optional<std::string> animation_drive;
    std::optional<std::int32_t> back_texture;
    std::optional<std::int32_t> volume;
    std::optional<bool> sound;
    std::optional<bool> fast_sound;
    std::optional<std::int32_t> fidelity;
    std::optional<bool> redbook;
    std::optional<std::int32_t> redbook_volume;
    std::optional<std::int32_t> sound_distance;
    std::optional<std::uint32_t> post_collide_height;
    std::optional<std::int32_t> hpost_collide_height;
    std::optional<bool> pre_validate;
    std::optional<std::int32_t> normal_frame_rate;
    std::optional<bool> use_smooth_fps;
    std::optional<bool> use_smooth_divisor;
    std::optional<std::int32_t> min_frame_rate;
    std::optional<std::int32_t> max_frame_rate;
    std::optional<std::int32_t> jump_time;
    std::optional<std::int32_t> jump_height;
    std::optional<std::int32_t> sphere_object_scale;
    std::optional<std::int32_t> standing_height;
    std::optional<bool> disable_text;
    std::optional<bool> disable_debug_text;
    std::optional<std::int32_t> normal_ink;
    std::optional<std::int32_t> slide_range;
    std::optional<bool> statics_load;
    std::optional<bool> flats_load;
    std::optional<bool> objects_load;
    std::optional<bool> lights_load;
    std::optional<bool> ropes_load;
    std::optional<bool> task_system;
    std::optional<bool> animation_system;
    std::optional<bool> floating_point_physics;
    std::optional<std::string> ykd_filename;
    std::optional<std::string> world_ini;
    std::optional<std::string> item_ini;
    std::optional<bool> start_fade;
    std::optional<std::int32_t> compass_xco;
    std::optional<std::int32_t> compass_yco;
    std::optional<std::int32_t> candle_xco;
    std::optional<std::int32_t> candle_yco;
    std::optional<std::int32_t> logbook_xco;
    std::optional<std::int32_t> logbook_yco;
    std::optional<std::int32_t> pickup_xco;
    std::optional<std::int32_t> pickup_yco;
    std::optional<std::int32_t> pickup_text_yco;
    std::optional<std::int32_t> game_xco1;
    std::optional<std::int32_t> game_yco1;
    std::optional<std::int32_t> game_xco2;
    std::optional<std::int32_t> game_yco2;
    std::optional<bool> lock_windows;
    std::optional<bool> disable_cpu_check;
    std::optional<bool> disable_svga_check;
    std::optional<bool> report_machine;
    std::optional<std::int32_t> max_active_objects;
    std::optional<std::int32_t> max_effects;
    std::optional<std::int32_t> max_particles;
    std::optional<std::int32_t> max_remap_objects;
    std::optional<bool> disable_effects;
    bool operator==(const SystemSection&) const = default;
};

// [debug]
struct DebugSection {
    std::optional<bool> final_version;
    std::optional<bool> enable_logs;
    std::optional<bool> map_log;
    std::optional<bool> console_error;
    std::optional<bool> software_interrupt;
    std::optional<bool> software_break;
    std::optional<bool> attempt_recover;
    std::optional<bool> object_log;
    std::optional<bool> video_log;
    std::optional<bool> node_marker;
    std::optional<bool> task_debug;
    std::optional<std::int32_t> memory_manager;
    std::optional<std::string> monitor_object;
    std::optional<bool> display_masters;
    std::optional<bool> display_slaves;
    std::optional<bool> display_edges;
    std::optional<bool> ignore_errors;
    std::optional<bool> disable_family;
    std::optional<bool> disable_master_slaves;
    std::optional<bool> disable_slaves;
    std::optional<bool> family_log;
    std::optional<bool> script_log;
    std::optional<bool> show_manager;
    std::optional<bool> display_node_map;
    std::optional<bool> display_nodes;
    std::optional<bool> display_markers;
    std::optional<std::string> network_marker_file;
    std::optional<bool> object_system_log;
    std::optional<bool> convert_static_angles;
    std::optional<bool> def_checksum;
    std::optional<bool> render_log;
    std::optional<std::int32_t> idebug;
    std::optional<bool> idebug_refresh;
    std::optional<bool> memory_monitor;
    bool operator==(const DebugSection&) const = default;
};

// [game]
struct GameSection {
    std::optional<std::int32_t> fall_bounce_height;
    std::optional<std::int32_t> fall_death_height;
    std::optional<std::int32_t> fall_hurt_height;
    std::optional<std::int32_t> fall_hurt_zap;
    std::optional<std::int32_t> slide_hurt_height;
    std::optional<std::int32_t> slide_hurt_zap;
    std::optional<std::int32_t> rope_jump_add;
    std::optional<std::int32_t> rope_attach_angle;
    std::optional<std::int32_t> slide_speed;
    std::optional<std::int32_t> ykd_pickup_override_time;
    std::optional<std::int32_t> swim_depth;
    std::optional<std::int32_t> player_dead_time;
    std::optional<std::int32_t> player_fall_dead_time;
    std::optional<bool> old_combat;
    std::optional<std::int32_t> lineup_distance;
    std::optional<std::int32_t> dialog_radius;
    std::optional<std::int32_t> combat_sphere_scale;
    bool operator==(const GameSection&) const = default;
};

// [kelva]
struct KelvaSection {
    std::optional<std::int32_t> sheath_sword_delay;
    std::optional<bool> auto_defend;
    std::optional<std::int32_t> walk_mode;
    std::optional<std::uint32_t> turn_speed;
    std::optional<std::uint32_t> turn_max_speed;
    std::optional<bool> mouse_turn;
    std::optional<std::int32_t> joy_tolerance;
    std::optional<std::int32_t> camera_distance;
    std::optional<std::int32_t> tap_time;
    std::optional<std::uint32_t> poly_push_units;
    std::optional<bool> auto_grab;
    std::optional<std::int32_t> smooth_post_min;
    std::optional<std::int32_t> smooth_post_max;
    std::optional<std::int32_t> smooth_post_divisor;
    bool operator==(const KelvaSection&) const = default;
};

// [3dmanager]
struct ThreeDManagerSection {
    std::optional<std::int32_t> buffer_kbytes;
    std::optional<std::int32_t> heap_kbytes;
    std::optional<std::int32_t> max_objects;
    std::optional<bool> compress;
    std::optional<bool> save_compressed;
    std::optional<bool> cache_objects;
    std::optional<std::int32_t> cache_lifetime;
    std::optional<bool> dummy_manager;
    std::optional<bool> in_view_enabled;
    std::optional<bool> shutdown_mode;
    bool operator==(const ThreeDManagerSection&) const = default;
};

// [vantle]
struct VantleSection {
    std::optional<std::int32_t> texture_kbytes;
    std::optional<std::int32_t> gfx_kbytes;
    std::optional<std::int32_t> front_plane;
    std::optional<std::int32_t> back_plane;
    std::optional<std::int32_t> perspective_low_x;
    std::optional<std::int32_t> perspective_low_y;
    std::optional<std::int32_t> perspective_med_x;
    std::optional<std::int32_t> perspective_med_y;
    std::optional<std::int32_t> perspective_high_x;
    std::optional<std::int32_t> perspective_high_y;
    std::optional<std::int32_t> perspective_ultra_x;
    std::optional<std::int32_t> perspective_ultra_y;
    std::optional<std::int32_t> detail;
    std::optional<std::int32_t> ambient_light;
    std::optional<std::int32_t> screen_scale;
    std::optional<std::int32_t> haze_depth;
    std::optional<bool> sky_disable;
    std::optional<bool> sky_move;
    std::optional<std::int32_t> sky_xrotate;
    std::optional<std::int32_t> sky_yrotate;
    std::optional<std::int32_t> game_detail;
    std::optional<std::int32_t> exclusion;
    bool operator==(const VantleSection&) const = default;
};

// [camera]
struct CameraSection {
    std::optional<std::int32_t> static_rope_threshold;
    std::optional<std::int32_t> obstacle_size;
    std::optional<std::int32_t> camera_size;
    std::optional<std::int32_t> camera_scape_size;
    std::optional<std::int32_t> target_offset_x;
    std::optional<std::int32_t> target_offset_y;
    std::optional<std::int32_t> target_offset_z;
    std::optional<std::int32_t> offset_pos_x;
    std::optional<std::int32_t> offset_pos_y;
    std::optional<std::int32_t> offset_pos_z;
    std::optional<std::int32_t> offset_angle_x;
    std::optional<std::int32_t> offset_angle_y;
    std::optional<std::int32_t> offset_angle_z;
    std::optional<std::int32_t> camera_distance;
    std::optional<std::int32_t> camera_min_distance;
    std::optional<std::int32_t> camera_right_pos;
    std::optional<std::int32_t> camera_left_pos;
    std::optional<std::int32_t> camera_combat_angle_offset_x;
    std::optional<std::int32_t> camera_combat_angle_offset_y;
    std::optional<std::int32_t> camera_combat_angle_offset_z;
    std::optional<std::int32_t> camera_combat_distance;
    std::optional<std::int32_t> camera_hang_angle_offset_x;
    std::optional<std::int32_t> camera_hang_angle_offset_y;
    std::optional<std::int32_t> camera_hang_angle_offset_z;
    std::optional<std::int32_t> camera_hang_distance;
    std::optional<std::int32_t> camera_rope_max_vel;
    std::optional<std::int32_t> camera_rope_angle_offset_x;
    std::optional<std::int32_t> camera_rope_angle_offset_y;
    std::optional<std::int32_t> camera_rope_angle_offset_z;
    std::optional<std::int32_t> camera_rope_distance;
    std::optional<std::int32_t> camera_rope_above_angle_offset_x;
    std::optional<std::int32_t> camera_rope_above_angle_offset_y;
    std::optional<std::int32_t> camera_rope_above_angle_offset_z;
    std::optional<std::int32_t> camera_rope_above_distance;
    std::optional<std::int32_t> camera_rope_above_aim_x;
    std::optional<std::int32_t> camera_rope_above_aim_y;
    std::optional<std::int32_t> camera_rope_above_aim_z;
    std::optional<std::int32_t> camera_rope_below_angle_offset_x;
    std::optional<std::int32_t> camera_rope_below_angle_offset_y;
    std::optional<std::int32_t> camera_rope_below_angle_offset_z;
    std::optional<std::int32_t> camera_rope_below_distance;
    std::optional<std::int32_t> camera_rope_below_aim_x;
    std::optional<std::int32_t> camera_rope_below_aim_y;
    std::optional<std::int32_t> camera_rope_below_aim_z;
    std::optional<std::int32_t> camera_debug_angle_offset_x;
    std::optional<std::int32_t> camera_debug_angle_offset_y;
    std::optional<std::int32_t> camera_debug_angle_offset_z;
    std::optional<std::int32_t> camera_debug_distance;
    std::optional<std::int32_t> camera_combat_max_vel;
    std::optional<std::int32_t> camera_hang_max_vel;
    std::optional<std::int32_t> camera_rope_above_max_vel;
    std::optional<std::int32_t> camera_rope_below_max_vel;
    std::optional<std::int32_t> camera_debug_max_vel;
    std::optional<std::int32_t> max_x_angle;
    std::optional<std::int32_t> min_x_angle;
    std::optional<std::int32_t> max_vel;
    std::optional<std::int32_t> max_y_vel;
    std::optional<std::int32_t> max_acc;
    std::optional<std::int32_t> player_control_x_inc;
    std::optional<std::int32_t> player_control_y_inc;
    std::optional<float> glide_x;
    std::optional<float> glide_y;
    std::optional<float> glide_z;
    std::optional<float> glide_angle_x;
    std::optional<float> glide_angle_y;
    std::optional<float> glide_angle_z;
    std::optional<float> cam_prox_up;
    bool operator==(const CameraSection&) const = default;
};

// [dialog]
struct DialogSection {
    std::optional<std::int32_t> menu_start_x;
    std::optional<std::int32_t> menu_start_y;
    std::optional<std::int32_t> dialog_max_menu_items;
    std::optional<std::int32_t> dialog_max_dialog_lines;
    std::optional<std::int32_t> dialog_max_text_width;
    std::optional<bool> dialog_print_text;
    std::optional<bool> dialog_use_speech;
    std::optional<std::int32_t> dialog_max_distance;
    std::optional<std::int32_t> menu_traverse_delay;
    bool operator==(const DialogSection&) const = default;
};

// [3dfx]
struct ThreeDfxSection {
    std::optional<std::int32_t> resolution;
    std::optional<std::pair<std::int32_t, std::int32_t>> text_scale;
    std::optional<std::pair<std::int32_t, std::int32_t>> anim_text_scale;
    std::optional<std::pair<std::int32_t, std::int32_t>> font_sel;
    std::optional<std::pair<std::int32_t, std::int32_t>> font_norm;
    std::optional<std::pair<std::int32_t, std::int32_t>> font_used;
    bool operator==(const ThreeDfxSection&) const = default;
};

struct SystemIni {
    ScreenSection screen;
    SystemSection system;
    DebugSection debug;
    GameSection game;
    KelvaSection kelva;
    ThreeDManagerSection three_d_manager;
    VantleSection vantle;
    CameraSection camera;
    DialogSection dialog;
    ThreeDfxSection three_dfx;
    bool operator==(const SystemIni&) const = default;
};

// One reader per section: every field absent when the section is missing, else
// the first value of the wrong form fails the read.
OlvexResult<ScreenSection> read_screen_section(const IniSection* section);
OlvexResult<SystemSection> read_system_section(const IniSection* section);
OlvexResult<DebugSection> read_debug_section(const IniSection* section);
OlvexResult<GameSection> read_game_section(const IniSection* section);
OlvexResult<KelvaSection> read_kelva_section(const IniSection* section);
OlvexResult<ThreeDManagerSection> read_three_d_manager_section(const IniSection* section);
OlvexResult<VantleSection> read_vantle_section(const IniSection* section);
OlvexResult<CameraSection> read_camera_section(const IniSection* section);
OlvexResult<DialogSection> read_dialog_section(const IniSection* section);
OlvexResult<ThreeDfxSection> read_three_dfx_section(const IniSection* section);

// The whole file: [system] must exist ("SYSTEM.INI: missing [system]"); the
// sections are read in record order and the first bad value is reported.
OlvexResult<SystemIni> load_system_ini(std::string_view text);

}  // namespace olvex::import::menu_ini
