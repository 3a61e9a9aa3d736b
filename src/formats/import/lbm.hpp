#pragma once
// Readers of the game's LBM (IFF "PBM ") and PCX pictures, and the picture
// size rule shared by the package's picture readers.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::lbm {

struct LbmChunk {
    std::array<std::uint8_t, 4> tag{};
    std::span<const std::uint8_t> payload;  // refers into the input bytes
};

struct LbmImage {
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 768> palette{};
    std::optional<std::uint8_t> transparent_index;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<LbmChunk> chunks;
    std::uint8_t compression = 0;
    std::uint8_t masking = 0;
};

struct PcxImage {
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 768> palette{};
    std::optional<std::uint8_t> transparent_index;  // always absent
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t x_min = 0;
    std::uint16_t y_min = 0;
    std::uint16_t bytes_per_line = 0;
    std::uint8_t version = 0;
    std::uint8_t encoding = 0;
};

OlvexResult<LbmImage> parse_lbm(std::span<const std::uint8_t> bytes);
OlvexResult<PcxImage> parse_pcx(std::span<const std::uint8_t> bytes);
// width × height when it lies in 1 .. 16777216.
OlvexResult<std::uint64_t> image_pixel_count(std::uint16_t width, std::uint16_t height);
// The one chunk with this tag.
OlvexResult<std::span<const std::uint8_t>> lbm_find_chunk(const std::vector<LbmChunk>& chunks, const char (&tag)[5]);

}  // namespace olvex::import::lbm
