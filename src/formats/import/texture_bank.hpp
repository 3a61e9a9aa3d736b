#pragma once
// Readers of the software renderer's TEXTURE banks and its SHADE and HAZE tables.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::software_texture {

struct SoftwareTexture {
    std::vector<std::vector<std::uint8_t>> frames;  // width × height indices each
    std::uint16_t word_0 = 0;
    std::uint16_t word_2 = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t flags = 0;
    std::uint16_t word_22 = 0;
    std::uint16_t word_24 = 0;
    std::uint16_t word_26 = 0;
    bool operator==(const SoftwareTexture&) const = default;
};

struct Solid {
    std::uint8_t index = 0;
    bool operator==(const Solid&) const = default;
};

using SoftwareTextureRecord = std::variant<Solid, SoftwareTexture>;

struct SoftwareTextureBank {
    std::string name;
    std::vector<SoftwareTextureRecord> records;
    bool operator==(const SoftwareTextureBank&) const = default;
};

using ShadeTable = std::vector<std::array<std::uint8_t, 256>>;  // 64 rows

OlvexResult<SoftwareTextureBank> parse_texture_bank(std::span<const std::uint8_t> bytes);
OlvexResult<ShadeTable> parse_shade_table(std::span<const std::uint8_t> bytes);

}  // namespace olvex::import::software_texture
