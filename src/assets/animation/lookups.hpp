#pragma once
// Questions about a loaded animations document's metadata, answered in the
// program's own types: an actor's record, which model and frame a frame
// reference means, an actor's extra values and control prefix, model file names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/animation/animations.hpp"

namespace kelva_assets::animation {

struct ModelFrame {
    std::string model;
    std::uint64_t frame = 0;
    bool operator==(const ModelFrame&) const = default;
};

struct RaexValues {
    std::int16_t vertex = 0;
    std::int32_t size = 0;
    bool operator==(const RaexValues&) const = default;
};

// The first actor whose "script_name" matches with A-Z folded.
kelva_base::Result<const kelva_base::json::Value*> metadata_actor(const Animations& animations, std::string_view script_name);
kelva_base::Result<ModelFrame> metadata_raan_entry(const Animations& animations, std::string_view script_name,
                                                   std::uint32_t frame_reference);
kelva_base::Result<ModelFrame> metadata_mpob_object(const Animations& animations, std::uint64_t placement,
                                                    std::uint32_t frame_reference);
kelva_base::Result<RaexValues> metadata_raex(const Animations& animations, std::string_view script_name);
kelva_base::Result<std::optional<std::uint8_t>> anim_control_prefix(const Animations& animations,
                                                                    std::string_view script_name);
kelva_base::Result<std::optional<std::uint16_t>> raex_texture_id(const kelva_base::json::Value& actor);
std::string model_file_name(std::string_view model_name, std::optional<std::uint16_t> texture_id);

}  // namespace kelva_assets::animation
