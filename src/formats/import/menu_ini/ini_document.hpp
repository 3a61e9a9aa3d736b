#pragma once
// The general INI document of the game's typed settings files (SYSTEM.INI,
// ITEM.INI, COMBAT.INI): sections and keys by lower-case name, each value with
// the line it came from, plus the typed lookups the settings readers share.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::menu_ini {

struct IniEntry {
    std::string_view value;  // trimmed, case kept; a view into the parsed text
    std::uint64_t line = 0;  // 1-based
};

struct IniSection {
    std::string name;  // lower-case
    std::string file;  // the label messages name, e.g. "SYSTEM.INI"
    std::map<std::string, IniEntry> entries;  // lower-case keys, byte order

    // Typed lookups: absent for a missing key or an empty value; otherwise the
    // converted value or a Parse error naming file, section, key and line.
    OlvexResult<std::optional<std::string>> get_string(std::string_view key) const;
    OlvexResult<std::optional<bool>> get_bool(std::string_view key) const;
    OlvexResult<std::optional<std::uint32_t>> get_u32(std::string_view key) const;
    OlvexResult<std::optional<std::int32_t>> get_i32(std::string_view key) const;
    OlvexResult<std::optional<float>> get_f32(std::string_view key) const;
    OlvexResult<std::optional<std::pair<std::int32_t, std::int32_t>>> get_i32_pair(std::string_view key) const;
    OlvexResult<std::optional<std::vector<std::uint32_t>>> get_u32_list(std::string_view key) const;

    const IniEntry* find(std::string_view key) const;
    // "{file} [{name}] {key}, line {line}: expected {expected}, got {quoted value}"
    OlvexError value_error(std::string_view key, const IniEntry& entry, std::string_view expected) const;
};

// One typed lookup with the caller's conversion: absent for a missing key or an
// empty value, else the converted value or the section's value error.
template <class T, class Convert>
OlvexResult<std::optional<T>> lookup(const IniSection& section, std::string_view key, std::string_view expected,
                                     Convert convert) {
    const IniEntry* entry = section.find(key);
    if (entry == nullptr || entry->value.empty()) return std::optional<T>{};
    std::optional<T> value = convert(entry->value);
    if (!value) return section.value_error(key, *entry, expected);
    return value;
}

// Sections by lower-case name, in byte order. Values point into the parsed
// text, which must outlive the document.
struct IniDocument {
    std::map<std::string, IniSection> sections;
    const IniSection* section(std::string_view lower_name) const;
};

// Fails only with "{label} line {n}: invalid INI record".
OlvexResult<IniDocument> parse_ini_document(std::string_view text, std::string_view label);

// Switch words: 1/on/yes/true and 0/no/off/false in any ASCII case, compared whole.
std::optional<bool> parse_switch_word(std::string_view text);
// An optional sign, then digits only, within the signed 32-bit range.
std::optional<std::int32_t> parse_i32_text(std::string_view text);
// An optional '+', then digits only, within the unsigned 32-bit range.
std::optional<std::uint32_t> parse_u32_text(std::string_view text);
// A finite decimal number rounded to the nearest 32-bit float.
std::optional<float> parse_f32_text(std::string_view text);
// Two signed 32-bit integers split at the first ',', each side trimmed.
std::optional<std::pair<std::int32_t, std::int32_t>> parse_int_pair(std::string_view text);
// Pieces split at every ',', each trimmed and read as unsigned 32-bit; any
// empty or bad piece makes the whole list invalid.
std::optional<std::vector<std::uint32_t>> parse_u32_list(std::string_view text);

inline constexpr std::string_view kExpectSwitch = "0/1, no/yes, off/on, or false/true";
inline constexpr std::string_view kExpectI32 = "a signed 32-bit integer";
inline constexpr std::string_view kExpectU32 = "an unsigned 32-bit integer";
inline constexpr std::string_view kExpectF32 = "a finite 32-bit float";
inline constexpr std::string_view kExpectI32Pair = "two comma-separated signed 32-bit integers";
inline constexpr std::string_view kExpectU32List = "comma-separated unsigned 32-bit integers";
inline constexpr std::string_view kExpectTypeCode = "a signed 32-bit type code";

// "{file}: missing [{section}]"
OlvexError missing_section(std::string_view file, std::string_view section);

}  // namespace olvex::import::menu_ini
