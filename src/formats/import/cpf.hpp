#pragma once
// SALTMERE.CPF, the console's 40-byte preference file: the signature "2.0"
// then the display preferences, little-endian, unaligned.
#include <array>
#include <cstdint>
#include <span>

#include "formats/import/error.hpp"

namespace olvex::import::cpf {

struct ConsolePreferences {
    std::uint32_t font = 0;
    std::uint32_t shadow = 0;
    std::array<std::uint32_t, 4> colors = {0, 13, 9, 0};
    std::int32_t hex_lines = 16;
    std::uint32_t paper_disabled = 0;
    std::uint8_t background = 0;
    std::int32_t screen_limit = 0;
    bool operator==(const ConsolePreferences&) const = default;
};

inline constexpr std::size_t kCpfSize = 40;

// Takes every field as stored; only the length and the signature are checked.
OlvexResult<ConsolePreferences> parse_cpf(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, kCpfSize> cpf_bytes(const ConsolePreferences& preferences);

}  // namespace olvex::import::cpf
