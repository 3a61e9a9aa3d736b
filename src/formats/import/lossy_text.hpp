#pragma once
// Text from fixed-width byte fields of the game's binary files: UTF-8 with
// every invalid sequence replaced by U+FFFD, optionally trimmed of NULs.
#include <cstdint>
#include <span>
#include <string>

namespace olvex::import::lossy {

// Decodes as UTF-8; each maximal invalid subsequence becomes one U+FFFD.
std::string utf8(std::span<const std::uint8_t> bytes);

// `utf8` with NUL characters removed from both ends (inner NULs stay).
std::string utf8_trim_nul(std::span<const std::uint8_t> bytes);

// Bytes as "[0a, ff, ...]": a bracketed list of two-digit lower-case hex numbers.
std::string hex_list(std::span<const std::uint8_t> bytes);

// Upper-case hexadecimal without leading zeros ("0" for zero).
std::string hex_upper(std::uint64_t value);

}  // namespace olvex::import::lossy
