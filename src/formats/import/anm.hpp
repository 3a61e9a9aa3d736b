#pragma once
// Reader of Deluxe Paint large-page animations ("LPF " files of type "ANIM").
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::anm {

struct AnmPage {
    std::uint16_t base_record = 0;
    std::uint16_t record_count = 0;
    std::uint16_t byte_count = 0;
    bool operator==(const AnmPage&) const = default;
};

struct AnmFrame {
    std::vector<std::uint8_t> pixels;   // width × height indices
    std::vector<std::uint8_t> palette;  // 768 bytes, red, green, blue
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool operator==(const AnmFrame&) const = default;
};

// `records` and `ring_record` refer into the input bytes.
struct AnmAnimation {
    std::vector<AnmPage> pages;
    std::vector<std::span<const std::uint8_t>> records;
    std::vector<AnmFrame> frames;
    std::optional<std::span<const std::uint8_t>> ring_record;
    std::uint32_t declared_frames = 0;
    std::uint16_t frame_rate = 0;
    bool ring_valid = false;
};

OlvexResult<AnmAnimation> parse_anm(std::span<const std::uint8_t> bytes);

// Applies one delta record to a canvas, exposed for tests.
std::optional<OlvexError> apply_record(std::span<const std::uint8_t> record, std::span<std::uint8_t> canvas);

}  // namespace olvex::import::anm
