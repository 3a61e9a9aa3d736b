#pragma once
// UTF-8 helpers shared by every layer.
#include <cstddef>
#include <string>
#include <string_view>

namespace kelva_base {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text);

// Appends the UTF-8 form of one code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// How much of an outside value a message echoes.
inline constexpr std::size_t kEchoedValueBytes = 256;

// The text cut to at most `max_bytes` bytes, ending in "…" when anything was cut, so
// a message never repeats a huge value. The cut never splits a UTF-8 sequence.
std::string clip_for_message(std::string_view text, std::size_t max_bytes = kEchoedValueBytes);

}  // namespace kelva_base
