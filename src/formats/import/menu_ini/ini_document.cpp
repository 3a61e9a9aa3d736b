#include "formats/import/menu_ini/ini_document.hpp"

#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "formats/import/ini_text.hpp"

namespace olvex::import::menu_ini {

namespace t = olvex::import::ini_text;

namespace {

OlvexError invalid_record(std::string_view label, std::uint64_t line) {
    return OlvexError::parse(std::string(label) + " line " + std::to_string(line) + ": invalid INI record");
}

}  // namespace

OlvexError missing_section(std::string_view file, std::string_view section) {
    return OlvexError::parse(std::string(file) + ": missing [" + std::string(section) + "]");
}

const IniEntry* IniSection::find(std::string_view key) const {
    const auto it = entries.find(std::string(key));
    return it == entries.end() ? nullptr : &it->second;
}

OlvexError IniSection::value_error(std::string_view key, const IniEntry& entry, std::string_view expected) const {
    return OlvexError::parse(file + " [" + name + "] " + std::string(key) + ", line " + std::to_string(entry.line) +
                             ": expected " + std::string(expected) + ", got " + t::quoted(entry.value));
}

OlvexResult<std::optional<std::string>> IniSection::get_string(std::string_view key) const {
    const IniEntry* entry = find(key);
    if (entry == nullptr || entry->value.empty()) return std::optional<std::string>{};
    return std::optional<std::string>(std::string(entry->value));
}

OlvexResult<std::optional<bool>> IniSection::get_bool(std::string_view key) const {
    return lookup<bool>(*this, key, kExpectSwitch, parse_switch_word);
}

OlvexResult<std::optional<std::uint32_t>> IniSection::get_u32(std::string_view key) const {
    return lookup<std::uint32_t>(*this, key, kExpectU32, parse_u32_text);
}

OlvexResult<std::optional<std::int32_t>> IniSection::get_i32(std::string_view key) const {
    return lookup<std::int32_t>(*this, key, kExpectI32, parse_i32_text);
}

OlvexResult<std::optional<float>> IniSection::get_f32(std::string_view key) const {
    return lookup<float>(*this, key, kExpectF32, parse_f32_text);
}

OlvexResult<std::optional<std::pair<std::int32_t, std::int32_t>>> IniSection::get_i32_pair(
    std::string_view key) const {
    return lookup<std::pair<std::int32_t, std::int32_t>>(*this, key, kExpectI32Pair, parse_int_pair);
}

OlvexResult<std::optional<std::vector<std::uint32_t>>> IniSection::get_u32_list(std::string_view key) const {
    return lookup<std::vector<std::uint32_t>>(*this, key, kExpectU32List, parse_u32_list);
}

const IniSection* IniDocument::section(std::string_view lower_name) const {
    const auto it = sections.find(std::string(lower_name));
    return it == sections.end() ? nullptr : &it->second;
}

OlvexResult<IniDocument> parse_ini_document(std::string_view text, std::string_view label) {
    // Any number of byte-order marks at the very start.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    while (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());

    IniDocument doc;
    IniSection* current = nullptr;
    const auto lines = t::split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::uint64_t number = i + 1;
        std::string_view line = t::line_content(lines[i]);
        if (line.empty() || line.front() == '#') continue;

        if (line.front() == '[') {
            if (line.size() < 2 || line.back() != ']') return invalid_record(label, number);
            const std::string_view inner = t::trim(line.substr(1, line.size() - 2));
            if (inner.empty()) return invalid_record(label, number);
            std::string name = t::ascii_lower(inner);
            auto [it, added] = doc.sections.try_emplace(name);
            if (added) {
                it->second.name = std::move(name);
                it->second.file = std::string(label);
            }
            current = &it->second;
            continue;
        }

        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return invalid_record(label, number);
        const std::string_view key = t::trim(line.substr(0, eq));
        if (key.empty() || current == nullptr) return invalid_record(label, number);
        // The first value of a key stays.
        current->entries.try_emplace(t::ascii_lower(key), IniEntry{t::trim(line.substr(eq + 1)), number});
    }
    return doc;
}

std::optional<bool> parse_switch_word(std::string_view text) {
    const std::string lower = t::ascii_lower(text);
    if (lower == "1" || lower == "on" || lower == "yes" || lower == "true") return true;
    if (lower == "0" || lower == "no" || lower == "off" || lower == "false") return false;
    return std::nullopt;
}

std::optional<std::int32_t> parse_i32_text(std::string_view text) { return t::parse_i32(text); }

std::optional<std::uint32_t> parse_u32_text(std::string_view text) { return t::parse_u32(text); }

std::optional<float> parse_f32_text(std::string_view text) {
    // Grammar: [+-] (digits [. digits*] | . digits) [(e|E) [+-] digits]
    std::size_t pos = 0;
    const auto digits = [&] {
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        return pos - start;
    };
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t whole = digits();
    std::size_t fraction = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        fraction = digits();
    }
    if (whole == 0 && fraction == 0) return std::nullopt;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        if (digits() == 0) return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    // The grammar above leaves only plain decimal text, which strtof rounds
    // correctly (to zero or a subnormal on underflow, to infinity on overflow).
    // The C locale keeps '.' the decimal point whatever the process locale is.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text);
    const float value = strtof_l(copy.c_str(), nullptr, c_locale);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::pair<std::int32_t, std::int32_t>> parse_int_pair(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto left = t::parse_i32(t::trim(text.substr(0, comma)));
    const auto right = t::parse_i32(t::trim(text.substr(comma + 1)));
    if (!left || !right) return std::nullopt;
    return std::pair{*left, *right};
}

std::optional<std::vector<std::uint32_t>> parse_u32_list(std::string_view text) {
    std::vector<std::uint32_t> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view piece =
            t::trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const auto value = t::parse_u32(piece);
        if (!value) return std::nullopt;
        values.push_back(*value);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return values;
}

}  // namespace olvex::import::menu_ini
