#pragma once
// Reader of the game's texture banks (TEXQVB.nnn) and standalone QVB pictures,
// the conversion of their frames to RGBA, and the accelerator texture layout.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::qvb {

using Palette = std::array<std::uint8_t, 768>;

struct QvbImage {
    std::string name;
    std::vector<std::uint8_t> pixels;              // frame 0
    std::vector<std::vector<std::uint8_t>> frames;  // frames 1 .. frame_count - 1
    std::optional<Palette> palette;
    std::uint16_t image_number = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t header_word_0 = 0;
    std::uint16_t header_word_2 = 0;
    std::uint16_t frame_count = 1;
    std::uint16_t header_word_16 = 0;
    std::uint16_t texture_scale = 0;
    std::uint16_t header_word_24 = 0;
    bool has_ifhd = false;
    bool operator==(const QvbImage&) const = default;
};

using TextureBank = std::vector<QvbImage>;

OlvexResult<TextureBank> parse_qvb(std::span<const std::uint8_t> bytes);
OlvexResult<QvbImage> parse_qvb_image(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end,
                                      std::string name, std::uint16_t image_number);
std::vector<std::uint8_t> qvb_image_rgba(const QvbImage& image, const Palette* external = nullptr);
std::optional<std::vector<std::uint8_t>> qvb_frame_rgba_at(const QvbImage& image, std::size_t frame,
                                                           const Palette* external = nullptr);
std::vector<std::uint8_t> qvb_frame_rgba(const QvbImage& image, std::span<const std::uint8_t> indices,
                                         const Palette* external = nullptr);
OlvexResult<std::uint32_t> qvb_read_u32(std::span<const std::uint8_t> bytes, std::size_t offset);

// Frames first .. end - 1 of an animated image whose rows are reached through
// a table of row offsets into its DATA block; rows out of reach stay zero.
std::vector<std::vector<std::uint8_t>> assemble_row_frames(std::uint16_t width, std::uint16_t height,
                                                           std::span<const std::uint32_t> offsets,
                                                           std::span<const std::uint8_t> data, std::size_t first,
                                                           std::size_t end);

}  // namespace olvex::import::qvb

namespace olvex::import::qvb::glide {

struct GlideTextureLayout {
    std::uint16_t source_width = 0;
    std::uint16_t source_height = 0;
    std::uint16_t texture_width = 0;
    std::uint16_t texture_height = 0;
    std::uint16_t width_divisor = 1;
    std::uint16_t height_divisor = 1;
    bool operator==(const GlideTextureLayout&) const = default;
};

using TextScale = std::pair<std::uint32_t, std::uint32_t>;

OlvexResult<GlideTextureLayout> glide_texture_layout(std::uint16_t width, std::uint16_t height,
                                                     std::optional<TextScale> text_scale);
std::uint32_t glide_lod(const GlideTextureLayout& layout);
std::pair<float, float> glide_st_scale(const GlideTextureLayout& layout);

}  // namespace olvex::import::qvb::glide
