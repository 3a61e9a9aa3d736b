#include "formats/import/ini_text.hpp"

#include "base/utf8.hpp"
#include "formats/import/lossy_text.hpp"

#include <cstdio>

namespace olvex::import::ini_text {
namespace {

// Decodes one UTF-8 sequence at `text[pos]`; returns its length, or 0 when the
// bytes there are not a valid sequence.
std::size_t decode_at(std::string_view text, std::size_t pos, char32_t& out) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - pos < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    out = cp;
    return len;
}

// Length of the valid prefix of a broken sequence, so that one replacement
// character stands for the maximal invalid subpart (as common decoders do).
std::size_t invalid_length(std::string_view text, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 1;
    }
    std::size_t n = 1;
    for (std::size_t i = 0; i < need && pos + n < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[pos + n]);
        if (i == 0 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
        ++n;
    }
    return n;
}


// Length of a white-space character ending at `end` (exclusive), or 0.
std::size_t space_before(std::string_view text, std::size_t end) {
    // A sequence is at most 4 bytes; try each possible start.
    for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
        char32_t c;
        if (decode_at(text, end - len, c) == len) return is_unicode_space(c) ? len : 0;
    }
    return 0;
}

std::size_t space_at(std::string_view text, std::size_t pos) {
    char32_t c;
    const std::size_t len = decode_at(text, pos, c);
    return len != 0 && is_unicode_space(c) ? len : 0;
}

}  // namespace

bool is_unicode_space(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim_start(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t len = space_at(text, pos);
        if (len == 0) break;
        pos += len;
    }
    return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t len = space_before(text, end);
        if (len == 0) break;
        end -= len;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    std::size_t start = std::string_view::npos;
    while (pos < text.size()) {
        const std::size_t len = space_at(text, pos);
        if (len != 0) {
            if (start != std::string_view::npos) words.push_back(text.substr(start, pos - start));
            start = std::string_view::npos;
            pos += len;
        } else {
            if (start == std::string_view::npos) start = pos;
            ++pos;
        }
    }
    if (start != std::string_view::npos) words.push_back(text.substr(start));
    return words;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view line_content(std::string_view line) { return trim(line.substr(0, line.find(';'))); }

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = nl + 1;
    }
    return lines;
}

namespace {

enum class DecimalFault { None, Empty, InvalidDigit, TooLarge, TooSmall };

DecimalFault read_decimal(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out) {
    if (text.empty()) return DecimalFault::Empty;
    bool negative = false;
    std::size_t pos = 0;
    if (text[0] == '+') {
        pos = 1;
    } else if (text[0] == '-' && min < 0) {
        negative = true;
        pos = 1;
    }
    if (pos == text.size()) return DecimalFault::InvalidDigit;
    std::int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') return DecimalFault::InvalidDigit;
        const int digit = c - '0';
        // Bounds fit well inside 64 bits, so one step never overflows here.
        if (negative) {
            value = value * 10 - digit;
            if (value < min) return DecimalFault::TooSmall;
        } else {
            value = value * 10 + digit;
            if (value > max) return DecimalFault::TooLarge;
        }
    }
    out = value;
    return DecimalFault::None;
}

}  // namespace

std::optional<std::int64_t> parse_decimal(std::string_view text, std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    if (read_decimal(text, min, max, value) != DecimalFault::None) return std::nullopt;
    return value;
}

std::string decimal_error(std::string_view text, std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    switch (read_decimal(text, min, max, value)) {
        case DecimalFault::None: return {};
        case DecimalFault::Empty: return "cannot parse integer from empty string";
        case DecimalFault::InvalidDigit: return "invalid digit found in string";
        case DecimalFault::TooLarge: return "number too large to fit in target type";
        case DecimalFault::TooSmall: return "number too small to fit in target type";
    }
    return {};
}

std::optional<std::int32_t> parse_i32(std::string_view text) {
    const auto v = parse_decimal(text, INT32_MIN, INT32_MAX);
    if (!v) return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    const auto v = parse_decimal(text, 0, UINT32_MAX);
    if (!v) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    std::size_t pos = text.empty() || text[0] != '+' ? 0 : 1;
    if (pos == text.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::uint16_t> parse_u16(std::string_view text) {
    const auto v = parse_decimal(text, 0, UINT16_MAX);
    if (!v) return std::nullopt;
    return static_cast<std::uint16_t>(*v);
}

std::optional<std::uint8_t> parse_u8(std::string_view text) {
    const auto v = parse_decimal(text, 0, UINT8_MAX);
    if (!v) return std::nullopt;
    return static_cast<std::uint8_t>(*v);
}

std::string utf8_lossy(std::string_view bytes) {
    return lossy::utf8({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c;
        std::size_t len = decode_at(text, pos, c);
        if (len == 0) {
            c = 0xFFFD;
            len = invalid_length(text, pos);
        }
        pos += len;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case 0: out += "\\0"; break;
            default:
                if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    kelva_base::append_utf8(out, c);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace olvex::import::ini_text
