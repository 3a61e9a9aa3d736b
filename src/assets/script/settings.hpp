#pragma once
// The engine settings a world's scripts need at run time, taken from SYSTEM.INI
// once at export and carried in the scripts document; their builders and the
// checks a read-back record must still pass.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "base/json_record.hpp"
#include "formats/import/menu_ini/system_ini.hpp"

namespace kelva_assets::script {

using SystemIni = olvex::import::menu_ini::SystemIni;

struct ClockSettings {
    std::uint32_t normal_frame_rate = 0;
    std::uint32_t min_frame_rate = 0;
    std::uint32_t max_frame_rate = 0;
    bool use_smooth_fps = false;
    bool use_smooth_divisor = false;
    bool operator==(const ClockSettings&) const = default;
};

struct RopeSettings {
    std::int32_t jump_add = 0;
    std::int32_t attach_angle = 0;
    bool operator==(const RopeSettings&) const = default;
};

struct FallLanding {
    std::int32_t death_height = 0;
    std::int32_t hurt_height = 0;
    std::int32_t hurt_zap = 0;
    std::optional<std::int32_t> bounce_height;
    bool operator==(const FallLanding&) const = default;
};

struct UpdateSettings {
    std::optional<RopeSettings> rope;
    std::optional<bool> ropes_load;
    std::int32_t fall_death_ticks = 0;
    std::optional<FallLanding> fall_landing;
    bool dummy_model_manager = false;
    bool task_system = false;
    bool animation_system = false;
    bool disable_slaves = false;
    bool disable_master_slaves = false;
    bool final_version = false;
    bool operator==(const UpdateSettings&) const = default;
};

using Int3 = std::array<std::int32_t, 3>;
using Float3 = std::array<float, 3>;

struct CameraModeSettings {
    Int3 angle_offset{};
    std::int32_t distance = 0;
    std::int32_t max_vel = 0;
    bool operator==(const CameraModeSettings&) const = default;
};

struct CameraLimits {
    std::int32_t obstacle_size = 0;
    std::int32_t max_acc = 0;
    std::int32_t max_y_vel = 0;
    std::int32_t camera_size = 0;
    std::int32_t camera_scape_size = 0;
    bool operator==(const CameraLimits&) const = default;
};

struct CameraGlide {
    Float3 position{};
    Float3 angles{};
    bool operator==(const CameraGlide&) const = default;
};

// Modes in the order combat, hang, rope, rope above, rope below, debug.
struct CameraSettings {
    Int3 offset_pos{};
    Int3 offset_angle{};
    Int3 target_offset{};
    std::int32_t distance = 0;
    std::int32_t min_distance = 0;
    std::int32_t max_vel = 0;
    std::array<CameraModeSettings, 6> modes{};
    CameraLimits limits;
    CameraGlide glide;
    bool operator==(const CameraSettings&) const = default;
};

struct DialogueSettings {
    std::array<std::int32_t, 2> menu_start{};
    std::uint32_t max_menu_items = 0;
    std::uint32_t max_dialog_lines = 0;
    std::uint32_t max_text_width = 0;
    std::uint32_t menu_traverse_delay = 0;
    bool print_text = false;
    bool use_speech = false;
    std::int32_t max_distance = 0;
    std::string ykd_filename;
    bool operator==(const DialogueSettings&) const = default;
};

// Builders stop at the first missing or bad key; the caller adds the world's context.
kelva_base::Result<ClockSettings> build_clock_settings(const SystemIni& settings);
kelva_base::Result<UpdateSettings> build_update_settings(const SystemIni& settings);
kelva_base::Result<CameraSettings> build_camera_settings(const SystemIni& settings);
kelva_base::Result<DialogueSettings> build_dialogue_settings(const SystemIni& settings);

// Checks of finished records (read back from the cache or a save).
kelva_base::Status check_clock_settings(const ClockSettings& clock);
kelva_base::Status check_dialogue_settings(const DialogueSettings& dialogue);

}  // namespace kelva_assets::script

namespace kelva_base::json {

template <>
struct Record<kelva_assets::script::ClockSettings> {
    using T = kelva_assets::script::ClockSettings;
    static constexpr std::string_view name = "ClockSettings";
    static constexpr auto fields = std::make_tuple(
        field("normal_frame_rate", &T::normal_frame_rate), field("min_frame_rate", &T::min_frame_rate),
        field("max_frame_rate", &T::max_frame_rate), field("use_smooth_fps", &T::use_smooth_fps),
        field("use_smooth_divisor", &T::use_smooth_divisor));
};

template <>
struct Record<kelva_assets::script::RopeSettings> {
    using T = kelva_assets::script::RopeSettings;
    static constexpr std::string_view name = "RopeSettings";
    static constexpr auto fields = std::make_tuple(field("jump_add", &T::jump_add), field("attach_angle", &T::attach_angle));
};

template <>
struct Record<kelva_assets::script::FallLanding> {
    using T = kelva_assets::script::FallLanding;
    static constexpr std::string_view name = "FallLanding";
    static constexpr auto fields = std::make_tuple(
        field("death_height", &T::death_height), field("hurt_height", &T::hurt_height), field("hurt_zap", &T::hurt_zap),
        defaulted("bounce_height", &T::bounce_height, [] { return std::optional<std::int32_t>{}; }));
};

template <>
struct Record<kelva_assets::script::UpdateSettings> {
    using T = kelva_assets::script::UpdateSettings;
    static constexpr std::string_view name = "UpdateSettings";
    static constexpr auto fields = std::make_tuple(
        defaulted("rope", &T::rope, [] { return std::optional<kelva_assets::script::RopeSettings>{}; }),
        defaulted("ropes_load", &T::ropes_load, [] { return std::optional<bool>{}; }),
        field("fall_death_ticks", &T::fall_death_ticks),
        defaulted("fall_landing", &T::fall_landing, [] { return std::optional<kelva_assets::script::FallLanding>{}; }),
        field("dummy_model_manager", &T::dummy_model_manager), field("task_system", &T::task_system),
        field("animation_system", &T::animation_system), field("disable_slaves", &T::disable_slaves),
        field("disable_master_slaves", &T::disable_master_slaves),
        defaulted("final_version", &T::final_version, [] { return false; }));
};

template <>
struct Record<kelva_assets::script::CameraModeSettings> {
    using T = kelva_assets::script::CameraModeSettings;
    static constexpr std::string_view name = "CameraModeSettings";
    static constexpr auto fields =
        std::make_tuple(field("angle_offset", &T::angle_offset), field("distance", &T::distance), field("max_vel", &T::max_vel));
};

template <>
struct Record<kelva_assets::script::CameraLimits> {
    using T = kelva_assets::script::CameraLimits;
    static constexpr std::string_view name = "CameraLimits";
    static constexpr auto fields = std::make_tuple(
        field("obstacle_size", &T::obstacle_size), field("max_acc", &T::max_acc), field("max_y_vel", &T::max_y_vel),
        field("camera_size", &T::camera_size), field("camera_scape_size", &T::camera_scape_size));
};

template <>
struct Record<kelva_assets::script::CameraGlide> {
    using T = kelva_assets::script::CameraGlide;
    static constexpr std::string_view name = "CameraGlide";
    static constexpr auto fields = std::make_tuple(field("position", &T::position), field("angles", &T::angles));
};

template <>
struct Record<kelva_assets::script::CameraSettings> {
    using T = kelva_assets::script::CameraSettings;
    static constexpr std::string_view name = "CameraSettings";
    static constexpr auto fields = std::make_tuple(
        field("offset_pos", &T::offset_pos), field("offset_angle", &T::offset_angle), field("target_offset", &T::target_offset),
        field("distance", &T::distance), field("min_distance", &T::min_distance), field("max_vel", &T::max_vel),
        field("modes", &T::modes), field("limits", &T::limits), field("glide", &T::glide));
};

template <>
struct Record<kelva_assets::script::DialogueSettings> {
    using T = kelva_assets::script::DialogueSettings;
    static constexpr std::string_view name = "DialogueSettings";
    static constexpr auto fields = std::make_tuple(
        field("menu_start", &T::menu_start), field("max_menu_items", &T::max_menu_items),
        field("max_dialog_lines", &T::max_dialog_lines), field("max_text_width", &T::max_text_width),
        field("menu_traverse_delay", &T::menu_traverse_delay), field("print_text", &T::print_text),
        field("use_speech", &T::use_speech), field("max_distance", &T::max_distance),
        field("ykd_filename", &T::ykd_filename));
};

}  // namespace kelva_base::json
