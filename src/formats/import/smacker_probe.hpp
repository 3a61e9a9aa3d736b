#pragma once
// Reads the facts the movie export needs from a Smacker file's fixed header.
#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace olvex::import::smacker {

struct SmackerHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frame_count = 0;
    std::uint32_t frame_period_us = 0;
    bool double_height = false;
    bool has_audio = false;
    bool operator==(const SmackerHeader&) const = default;
};

// The header, or the failure's message text.
std::variant<SmackerHeader, std::string> probe_smacker_header(std::span<const std::uint8_t> bytes);

}  // namespace olvex::import::smacker
