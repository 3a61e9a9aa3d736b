#pragma once
// A parsed model turned into the animations document's model record, and the
// frame encodings that record names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/animation/animations.hpp"
#include "base/error.hpp"
#include "formats/import/model3d.hpp"

namespace kelva_assets::animation_export {

struct Static3D { bool operator==(const Static3D&) const = default; };
struct AnimatedI16 { bool operator==(const AnimatedI16&) const = default; };
struct AnimatedI16Unscaled { bool operator==(const AnimatedI16Unscaled&) const = default; };
struct AnimatedI32 { bool operator==(const AnimatedI32&) const = default; };
struct SoftwareI16 {
    std::uint16_t base_frame = 0;
    std::uint8_t shift = 0;
    bool operator==(const SoftwareI16&) const = default;
};
struct Static3DC { bool operator==(const Static3DC&) const = default; };
struct UnknownEncoding {
    std::uint32_t code = 0;
    bool operator==(const UnknownEncoding&) const = default;
};
// The reader's frame kinds, position for position.
using FrameEncoding =
    std::variant<Static3D, AnimatedI16, AnimatedI16Unscaled, AnimatedI32, SoftwareI16, Static3DC, UnknownEncoding>;

FrameEncoding frame_encoding(const olvex::import::model3d::FrameKind& kind);
// The encoding of the model's first frame entry, when it has one.
std::optional<FrameEncoding> first_frame_encoding(const olvex::import::model3d::Model3d& model);
// "None", "Some(Static3D)", "Some(SoftwareI16 { base_frame: 3, shift: 4 })", "Some(Unknown(7))".
std::string encoding_text(const std::optional<FrameEncoding>& encoding);
// The name the document stores; nothing for the encodings it cannot hold.
std::optional<std::string_view> encoding_name(const FrameEncoding& encoding);

kelva_base::Result<kelva_assets::animation::AnimationModel> convert_model(const olvex::import::model3d::Model3d& model);

}  // namespace kelva_assets::animation_export
