#include "assets/script/settings.hpp"

#include <fmt/format.h>

namespace kelva_assets::script {

using kelva_base::Error;

namespace {

constexpr std::uint32_t kMaxNormalRate = 0x7FFFFF;
constexpr std::uint32_t kMaxMenuItems = 71582788;   // × 30 still fits an i32
constexpr std::uint32_t kMaxDialogLines = 7158278;  // × 300 still fits an i32
constexpr std::uint32_t kI32Max = 2147483647;

Error missing(std::string_view section, std::string_view key) {
    return Error(fmt::format("SYSTEM.INI [{}] {} missing", section, key));
}

kelva_base::Result<std::uint32_t> frame_rate(const std::optional<std::int32_t>& v, std::string_view key) {
    if (!v) return missing("system", key);
    if (*v < 0) return Error(fmt::format("SYSTEM.INI [system] {} is negative", key));
    return static_cast<std::uint32_t>(*v);
}

Error rate_range(std::uint32_t min, std::uint32_t max) {
    return Error(fmt::format("SYSTEM.INI [system] invalid min_frame_rate {} / max_frame_rate {}", min, max));
}

template <class T>
kelva_base::Result<T> need(const std::optional<T>& v, std::string_view section, std::string_view key) {
    if (!v) return missing(section, key);
    return *v;
}

}  // namespace

kelva_base::Result<ClockSettings> build_clock_settings(const SystemIni& settings) {
    const auto& s = settings.system;
    ClockSettings c;
    KELVA_TRY_ASSIGN(c.normal_frame_rate, frame_rate(s.normal_frame_rate, "normal_frame_rate"));
    KELVA_TRY_ASSIGN(c.min_frame_rate, frame_rate(s.min_frame_rate, "min_frame_rate"));
    KELVA_TRY_ASSIGN(c.max_frame_rate, frame_rate(s.max_frame_rate, "max_frame_rate"));
    KELVA_TRY_ASSIGN(c.use_smooth_fps, need(s.use_smooth_fps, "system", "use_smooth_fps"));
    KELVA_TRY_ASSIGN(c.use_smooth_divisor, need(s.use_smooth_divisor, "system", "use_smooth_divisor"));
    if (c.normal_frame_rate == 0) c.normal_frame_rate = 12;
    if (c.normal_frame_rate > kMaxNormalRate)
        return Error(fmt::format("SYSTEM.INI [system] normal_frame_rate {} is unsupported", c.normal_frame_rate));
    if (c.min_frame_rate >= 1 && c.min_frame_rate <= c.max_frame_rate) return c;
    return rate_range(c.min_frame_rate, c.max_frame_rate);
}

kelva_base::Status check_clock_settings(const ClockSettings& clock) {
    if (clock.normal_frame_rate < 1 || clock.normal_frame_rate > kMaxNormalRate)
        return Error(fmt::format("SYSTEM.INI [system] normal_frame_rate {} is unsupported", clock.normal_frame_rate));
    if (clock.min_frame_rate == 0 || clock.max_frame_rate < clock.min_frame_rate || clock.max_frame_rate > kI32Max)
        return rate_range(clock.min_frame_rate, clock.max_frame_rate);
    return {};
}

kelva_base::Result<UpdateSettings> build_update_settings(const SystemIni& settings) {
    const auto& sys = settings.system;
    const auto& dbg = settings.debug;
    const auto& game = settings.game;
    KELVA_TRY_ASSIGN(const bool dummy, need(settings.three_d_manager.dummy_manager, "3dmanager", "dummy_manager"));
    KELVA_TRY_ASSIGN(const bool convert, need(dbg.convert_static_angles, "debug", "convert_static_angles"));
    KELVA_TRY_ASSIGN(const std::int32_t jump_add, need(game.rope_jump_add, "game", "rope_jump_add"));
    KELVA_TRY_ASSIGN(const std::int32_t attach, need(game.rope_attach_angle, "game", "rope_attach_angle"));
    KELVA_TRY_ASSIGN(const bool ropes_load, need(sys.ropes_load, "system", "ropes_load"));
    KELVA_TRY_ASSIGN(const std::int32_t dead_time, need(game.player_fall_dead_time, "game", "player_fall_dead_time"));
    FallLanding fall;
    KELVA_TRY_ASSIGN(fall.death_height, need(game.fall_death_height, "game", "fall_death_height"));
    KELVA_TRY_ASSIGN(fall.hurt_height, need(game.fall_hurt_height, "game", "fall_hurt_height"));
    KELVA_TRY_ASSIGN(fall.hurt_zap, need(game.fall_hurt_zap, "game", "fall_hurt_zap"));
    fall.bounce_height = game.fall_bounce_height;
    UpdateSettings u;
    KELVA_TRY_ASSIGN(u.task_system, need(sys.task_system, "system", "task_system"));
    KELVA_TRY_ASSIGN(u.animation_system, need(sys.animation_system, "system", "animation_system"));
    KELVA_TRY_ASSIGN(u.disable_slaves, need(dbg.disable_slaves, "debug", "disable_slaves"));
    KELVA_TRY_ASSIGN(u.disable_master_slaves, need(dbg.disable_master_slaves, "debug", "disable_master_slaves"));
    // Wrapping like the game's own 32-bit shifts.
    u.rope = RopeSettings{static_cast<std::int32_t>(static_cast<std::uint32_t>(jump_add) << 8), attach & 1023};
    u.ropes_load = ropes_load;
    u.fall_death_ticks = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::max(dead_time, 3)) * 12u);
    u.fall_landing = fall;
    u.dummy_model_manager = dummy || convert;
    u.final_version = dbg.final_version.value_or(false);
    return u;
}

kelva_base::Result<CameraSettings> build_camera_settings(const SystemIni& settings) {
    const auto& c = settings.camera;
    CameraSettings out;
    auto take = [](std::int32_t& to, const std::optional<std::int32_t>& v, std::string_view key) -> kelva_base::Status {
        if (!v) return missing("camera", key);
        to = *v;
        return {};
    };
    auto take_f = [](float& to, const std::optional<float>& v, std::string_view key) -> kelva_base::Status {
        if (!v) return missing("camera", key);
        to = *v;
        return {};
    };
    KELVA_TRY(take(out.offset_pos[0], c.offset_pos_x, "offset_pos_x"));
    KELVA_TRY(take(out.offset_pos[1], c.offset_pos_y, "offset_pos_y"));
    KELVA_TRY(take(out.offset_pos[2], c.offset_pos_z, "offset_pos_z"));
    KELVA_TRY(take(out.offset_angle[0], c.offset_angle_x, "offset_angle_x"));
    KELVA_TRY(take(out.offset_angle[1], c.offset_angle_y, "offset_angle_y"));
    KELVA_TRY(take(out.offset_angle[2], c.offset_angle_z, "offset_angle_z"));
    KELVA_TRY(take(out.target_offset[0], c.target_offset_x, "target_offset_x"));
    KELVA_TRY(take(out.target_offset[1], c.target_offset_y, "target_offset_y"));
    KELVA_TRY(take(out.target_offset[2], c.target_offset_z, "target_offset_z"));
    KELVA_TRY(take(out.distance, c.camera_distance, "camera_distance"));
    KELVA_TRY(take(out.min_distance, c.camera_min_distance, "camera_min_distance"));
    KELVA_TRY(take(out.max_vel, c.max_vel, "max_vel"));
    KELVA_TRY(take(out.limits.obstacle_size, c.obstacle_size, "obstacle_size"));
    KELVA_TRY(take(out.limits.max_acc, c.max_acc, "max_acc"));
    KELVA_TRY(take(out.limits.max_y_vel, c.max_y_vel, "max_y_vel"));
    KELVA_TRY(take(out.limits.camera_size, c.camera_size, "camera_size"));
    KELVA_TRY(take(out.limits.camera_scape_size, c.camera_scape_size, "camera_scape_size"));
    KELVA_TRY(take_f(out.glide.position[0], c.glide_x, "glide_x"));
    KELVA_TRY(take_f(out.glide.position[1], c.glide_y, "glide_y"));
    KELVA_TRY(take_f(out.glide.position[2], c.glide_z, "glide_z"));
    KELVA_TRY(take_f(out.glide.angles[0], c.glide_angle_x, "glide_angle_x"));
    KELVA_TRY(take_f(out.glide.angles[1], c.glide_angle_y, "glide_angle_y"));
    KELVA_TRY(take_f(out.glide.angles[2], c.glide_angle_z, "glide_angle_z"));
    struct ModeKeys {
        std::string_view prefix;
        const std::optional<std::int32_t>* angle[3];
        const std::optional<std::int32_t>* distance;
        const std::optional<std::int32_t>* max_vel;
    };
    const ModeKeys modes[6] = {
        {"camera_combat",
         {&c.camera_combat_angle_offset_x, &c.camera_combat_angle_offset_y, &c.camera_combat_angle_offset_z},
         &c.camera_combat_distance, &c.camera_combat_max_vel},
        {"camera_hang",
         {&c.camera_hang_angle_offset_x, &c.camera_hang_angle_offset_y, &c.camera_hang_angle_offset_z},
         &c.camera_hang_distance, &c.camera_hang_max_vel},
        {"camera_rope",
         {&c.camera_rope_angle_offset_x, &c.camera_rope_angle_offset_y, &c.camera_rope_angle_offset_z},
         &c.camera_rope_distance, &c.camera_rope_max_vel},
        {"camera_rope_above",
         {&c.camera_rope_above_angle_offset_x, &c.camera_rope_above_angle_offset_y, &c.camera_rope_above_angle_offset_z},
         &c.camera_rope_above_distance, &c.camera_rope_above_max_vel},
        {"camera_rope_below",
         {&c.camera_rope_below_angle_offset_x, &c.camera_rope_below_angle_offset_y, &c.camera_rope_below_angle_offset_z},
         &c.camera_rope_below_distance, &c.camera_rope_below_max_vel},
        {"camera_debug",
         {&c.camera_debug_angle_offset_x, &c.camera_debug_angle_offset_y, &c.camera_debug_angle_offset_z},
         &c.camera_debug_distance, &c.camera_debug_max_vel},
    };
    static constexpr const char* kAxes[3] = {"x", "y", "z"};
    for (std::size_t m = 0; m < 6; ++m) {
        for (std::size_t a = 0; a < 3; ++a)
            KELVA_TRY(take(out.modes[m].angle_offset[a], *modes[m].angle[a],
                           fmt::format("{}_angle_offset_{}", modes[m].prefix, kAxes[a])));
        KELVA_TRY(take(out.modes[m].distance, *modes[m].distance, fmt::format("{}_distance", modes[m].prefix)));
        out.modes[m].max_vel = modes[m].max_vel->value_or(0);
    }
    return out;
}

kelva_base::Result<DialogueSettings> build_dialogue_settings(const SystemIni& settings) {
    const auto& d = settings.dialog;
    KELVA_TRY_ASSIGN(const std::int32_t delay, need(d.menu_traverse_delay, "dialog", "menu_traverse_delay"));
    DialogueSettings out;
    KELVA_TRY_ASSIGN(out.menu_start[0], need(d.menu_start_x, "dialog", "menu_start_x"));
    KELVA_TRY_ASSIGN(out.menu_start[1], need(d.menu_start_y, "dialog", "menu_start_y"));
    KELVA_TRY_ASSIGN(const std::int32_t items, need(d.dialog_max_menu_items, "dialog", "dialog_max_menu_items"));
    KELVA_TRY_ASSIGN(const std::int32_t lines, need(d.dialog_max_dialog_lines, "dialog", "dialog_max_dialog_lines"));
    KELVA_TRY_ASSIGN(const std::int32_t width, need(d.dialog_max_text_width, "dialog", "dialog_max_text_width"));
    out.max_menu_items = static_cast<std::uint32_t>(std::max(items, 300));
    out.max_dialog_lines = static_cast<std::uint32_t>(std::max(lines, 16));
    out.max_text_width = static_cast<std::uint32_t>(std::max(width, 150));
    if (delay < 0) return Error("SYSTEM.INI [dialog] menu_traverse_delay is negative");
    out.menu_traverse_delay = delay == 0 ? 1u : static_cast<std::uint32_t>(delay);
    KELVA_TRY_ASSIGN(out.print_text, need(d.dialog_print_text, "dialog", "dialog_print_text"));
    KELVA_TRY_ASSIGN(out.use_speech, need(d.dialog_use_speech, "dialog", "dialog_use_speech"));
    KELVA_TRY_ASSIGN(out.max_distance, need(d.dialog_max_distance, "dialog", "dialog_max_distance"));
    KELVA_TRY_ASSIGN(out.ykd_filename, need(settings.system.ykd_filename, "system", "ykd_filename"));
    KELVA_TRY(check_dialogue_settings(out));
    return out;
}

kelva_base::Status check_dialogue_settings(const DialogueSettings& d) {
    if (d.max_menu_items < 300 || d.max_menu_items > kMaxMenuItems)
        return Error(fmt::format("SYSTEM.INI [dialog] invalid menu capacity {}", d.max_menu_items));
    if (d.max_dialog_lines < 16 || d.max_dialog_lines > kMaxDialogLines)
        return Error(fmt::format("SYSTEM.INI [dialog] invalid dialogue capacity {}", d.max_dialog_lines));
    // Signed comparisons: a width or delay above the i32 range reads as negative.
    if (static_cast<std::int32_t>(d.max_text_width) < 150)
        return Error(fmt::format("SYSTEM.INI [dialog] invalid text width {}", d.max_text_width));
    if (static_cast<std::int32_t>(d.menu_traverse_delay) <= 0)
        return Error(fmt::format("SYSTEM.INI [dialog] invalid traversal delay {}", d.menu_traverse_delay));
    if (d.ykd_filename.empty()) return Error("SYSTEM.INI [system] ykd_filename is empty");
    return {};
}

}  // namespace kelva_assets::script
