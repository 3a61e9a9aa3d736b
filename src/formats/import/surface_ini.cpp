#include "formats/import/surface_ini.hpp"

#include <optional>

#include "formats/import/ini_text.hpp"

namespace olvex::import::surface_ini {

namespace t = olvex::import::ini_text;
using kelva_base::Error;

namespace {

constexpr std::string_view kNames[kSurfaceTypeCount] = {
    "unknown", "water", "deepwater", "scapewater", "scapedeepwater", "lava",
    "sand",    "wood",  "tile",      "scape",      "rock",           "gloop",
};

std::optional<SurfaceType> type_by_name(std::string_view name) {
    for (std::size_t i = 0; i < kSurfaceTypeCount; ++i)
        if (t::equals_ascii_nocase(name, kNames[i])) return static_cast<SurfaceType>(i);
    return std::nullopt;
}

// Lenient number: an optional sign, then the leading digits (none reads as
// 0); whatever follows is ignored. Nothing when the digits leave 32 bits.
std::optional<std::int64_t> leading_number(std::string_view piece) {
    bool negative = false;
    std::size_t pos = 0;
    if (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) {
        negative = piece[0] == '-';
        pos = 1;
    }
    std::int64_t value = 0;
    for (; pos < piece.size() && piece[pos] >= '0' && piece[pos] <= '9'; ++pos) {
        value = value * 10 + (piece[pos] - '0');
        if (value > (negative ? 2147483648LL : 2147483647LL)) return std::nullopt;
    }
    return negative ? -value : value;
}

// Unsigned leading digits, which must be present: nothing without a first
// digit or beyond the signed 32-bit range.
std::optional<std::int64_t> leading_digits(std::string_view word) {
    if (word.empty() || word[0] < '0' || word[0] > '9') return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t pos = 0; pos < word.size() && word[pos] >= '0' && word[pos] <= '9'; ++pos) {
        value = value * 10 + (word[pos] - '0');
        if (value > 2147483647LL) return std::nullopt;
    }
    return value;
}

const char* record_fault(std::string_view line, SurfaceAssignment& out) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const auto comma = line.find(',', start);
        pieces.push_back(
            t::trim(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (pieces.size() != 3) return "expected set, index, type";
    for (const auto p : pieces)
        if (p.empty()) return "expected set, index, type";
    const auto set = leading_number(pieces[0]);
    if (!set || *set < 0 || *set > 511) return "texture set outside 0..511";
    const auto index = leading_number(pieces[1]);
    if (!index || *index < 0 || *index > 127) return "texture index outside 0..127";
    const auto type = type_by_name(pieces[2]);
    if (!type) return "unknown surface type";
    out = {static_cast<std::uint16_t>(*set * 128 + *index), *type};
    return nullptr;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::vector<std::string> ascii_words(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    for (const char c : text) {
        if (is_ascii_space(c)) {
            if (!current.empty()) words.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

}  // namespace

std::string_view surface_type_name(SurfaceType type) {
    const auto i = static_cast<std::size_t>(type);
    return i < kSurfaceTypeCount ? kNames[i] : std::string_view{};
}

std::vector<std::pair<std::size_t, std::string_view>> surface_ini_lines(std::string_view text) {
    std::vector<std::pair<std::size_t, std::string_view>> out;
    const auto lines = t::split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = t::line_content(lines[i]);
        if (!line.empty()) out.emplace_back(i + 1, line);
    }
    return out;
}

kelva_base::Result<std::vector<SurfaceAssignment>> parse_surface_assignments(std::string_view text) {
    std::vector<SurfaceAssignment> out;
    bool found = false;
    for (const auto& [number, line] : surface_ini_lines(text)) {
        if (line.front() == '[') {
            if (found) return out;  // the next header ends the section
            found = line.size() == 10 && t::equals_ascii_nocase(line, "[surfaces]");
            continue;
        }
        if (!found) continue;
        SurfaceAssignment a;
        if (const char* fault = record_fault(line, a))
            return Error("SURFACE.INI [surfaces] line " + std::to_string(number) + ", record " + t::quoted(line) +
                         ": " + fault);
        out.push_back(a);
    }
    if (!found) return Error("SURFACE.INI: missing [surfaces]");
    return out;
}

kelva_base::Result<SurfaceIni> parse_surface_ini(std::string_view text) {
    auto assignments = parse_surface_assignments(text);
    if (!assignments.ok()) return std::move(assignments).error();
    SurfaceIni ini;
    ini.assignments = std::move(assignments).value();
    for (auto& row : ini.sound_remaps)
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint16_t>(i);

    std::optional<std::size_t> row;
    for (const auto& [line_number, line] : surface_ini_lines(text)) {
        const std::size_t number = line_number;  // lambdas cannot capture bindings everywhere
        if (line.front() == '[') {
            if (line.size() < 2 || line.back() != ']')
                return Error("SURFACE.INI line " + std::to_string(number) + ": invalid section header " +
                             t::quoted(line));
            const auto type = type_by_name(line.substr(1, line.size() - 2));
            row = type ? std::optional(static_cast<std::size_t>(*type)) : std::nullopt;
            continue;
        }
        if (!row) continue;
        std::string spaced;
        for (const char c : line) {
            if (c == '=') spaced += " = ";
            else spaced += c;
        }
        const auto words = ascii_words(spaced);
        const auto fail = [&](const char* what) {
            return Error("SURFACE.INI [" + std::string(kNames[*row]) + "] line " + std::to_string(number) + ", key " +
                         t::quoted(words.empty() ? std::string_view{} : std::string_view(words[0])) + ": " + what);
        };
        const auto source = words.empty() ? std::nullopt : leading_digits(words[0]);
        if (!source || *source > 255) return fail("sound source must start with a digit and be in 0..255");
        std::size_t target_word = 1;
        if (words.size() > 1 && words[1] == "=") target_word = 2;
        const auto target = words.size() > target_word ? leading_digits(words[target_word]) : std::nullopt;
        if (!target) return fail("sound target must start with a digit and fit in 0..2147483647");
        ini.sound_remaps[*row][static_cast<std::size_t>(*source)] = static_cast<std::uint16_t>(*target & 0xFFFF);
    }
    return ini;
}

SurfaceType surface_type_for_texture(const std::vector<SurfaceAssignment>& assignments, std::uint16_t texture) {
    for (const auto& a : assignments) {
        if (a.texture == 0) return SurfaceType::Unknown;
        if (a.texture == texture) return a.surface;
    }
    return SurfaceType::Unknown;
}

}  // namespace olvex::import::surface_ini
