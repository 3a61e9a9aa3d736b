#pragma once
// Text rules shared by the game's settings readers: Unicode white space,
// ASCII-only case folding, strict decimal numbers and quoted values for messages.
// Each reader applies its own line grammar on top of these.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace olvex::import::ini_text {

// White space in the Unicode sense (the White_Space property).
bool is_unicode_space(char32_t c);

// Removes Unicode white space at both ends. Bytes that are not valid UTF-8 are
// never white space.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Words separated by runs of Unicode white space; no empty words.
std::vector<std::string_view> split_whitespace(std::string_view text);

// Only A-Z (or a-z) change.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool equals_ascii_nocase(std::string_view a, std::string_view b);

// What a settings line says: the text before its first ';' (the comment), trimmed.
std::string_view line_content(std::string_view line);

// The lines of a text: split at "\n", a "\r" before it removed; a last line
// without a line ending counts, an empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

// Decimal integers: an optional sign ('+' or '-' where signed, '+' only where
// unsigned), then one or more ASCII digits, within range. Nothing else.
std::optional<std::int64_t> parse_decimal(std::string_view text, std::int64_t min, std::int64_t max);
std::optional<std::int32_t> parse_i32(std::string_view text);
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);
std::optional<std::uint16_t> parse_u16(std::string_view text);
std::optional<std::uint8_t> parse_u8(std::string_view text);

// Why a decimal text did not read, in the words of the standard integer parser:
// "cannot parse integer from empty string", "invalid digit found in string",
// "number too large to fit in target type", "number too small to fit in target type".
std::string decimal_error(std::string_view text, std::int64_t min, std::int64_t max);

// A value quoted for a message: double quotes, \" \\ \t \r \n \0 escaped and
// other control characters as \u{hex}. Invalid UTF-8 shows as U+FFFD.
std::string quoted(std::string_view text);

// Decodes text as UTF-8 with each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace olvex::import::ini_text
