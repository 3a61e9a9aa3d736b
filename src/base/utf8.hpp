#pragma once
// UTF-8 helpers shared by every layer.
#include <string>
#include <string_view>

namespace kelva_base {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text);

// Appends the UTF-8 form of one code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace kelva_base
