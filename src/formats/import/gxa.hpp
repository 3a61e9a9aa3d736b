#pragma once
// Reader of the game's GXA interface bitmaps: a chain of tagged sections with
// a header, a 6-bit palette and frames stored raw, run-length or LZHUF packed.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::gxa {

struct GxaFrame {
    std::vector<std::uint8_t> indices;  // width × height
    std::vector<std::uint8_t> rgba;     // 4 × width × height; index 0 is transparent
    std::vector<std::uint8_t> palette;  // 768 bytes, expanded to 8 bits
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool operator==(const GxaFrame&) const = default;
};

struct GxaImage {
    std::string name;
    std::vector<GxaFrame> frames;
    std::uint16_t frame_count = 0;
    bool operator==(const GxaImage&) const = default;
};

OlvexResult<GxaImage> parse_gxa(std::span<const std::uint8_t> bytes);

// The run-length decoder of frames with compression 1, exposed for tests.
OlvexResult<std::vector<std::uint8_t>> decode_rle(std::span<const std::uint8_t> packed, std::size_t target);

}  // namespace olvex::import::gxa
