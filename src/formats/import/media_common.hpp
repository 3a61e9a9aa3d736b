#pragma once
// Small helpers shared by the media readers: lossy text decoding, quoting of
// offending values in messages and the short-read failure.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/import/error.hpp"

namespace olvex::import::media {

using Bytes = std::span<const std::uint8_t>;

// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(Bytes bytes);
// The bytes before the first NUL (all of them when there is none), decoded lossily.
std::string nul_terminated_text(Bytes bytes);
// Text in double quotes with \" \\ \t \r \n \0 and \u{hex} escapes.
std::string quoted(std::string_view text);
// The Io failure of a fixed-size read that ran off the end of the input.
OlvexError unexpected_eof();

inline bool tag_is(Bytes data, std::size_t offset, const char (&tag)[5]) {
    return offset <= data.size() && data.size() - offset >= 4 && data[offset] == std::uint8_t(tag[0]) &&
           data[offset + 1] == std::uint8_t(tag[1]) && data[offset + 2] == std::uint8_t(tag[2]) &&
           data[offset + 3] == std::uint8_t(tag[3]);
}

}  // namespace olvex::import::media
