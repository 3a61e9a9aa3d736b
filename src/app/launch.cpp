#include "app/launch.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "formats/import/ini_text.hpp"

namespace kelva_app::launch {

namespace {

constexpr const char* kSceneReason = "scene must be a WORLD.INI ID or an alphanumeric map stem";
constexpr const char* kViewCountReason = "view requires seven finite numbers: x,y,z,qx,qy,qz,qw";
constexpr const char* kViewUnitReason = "view requires a finite position and a unit quaternion";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

using olvex::import::ini_text::equals_ascii_nocase;

// The standard decimal float syntax, or inf/infinity/nan in any case; nothing else.
std::optional<float> parse_f32(std::string_view piece) {
    size_t i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) {
        negative = piece[i] == '-';
        ++i;
    }
    std::string_view body = piece.substr(i);
    if (equals_ascii_nocase(body, "inf") || equals_ascii_nocase(body, "infinity"))
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    if (equals_ascii_nocase(body, "nan")) return std::numeric_limits<float>::quiet_NaN();
    size_t digits = 0, points = 0, j = 0;
    for (; j < body.size(); ++j) {
        if (is_digit(body[j])) {
            ++digits;
        } else if (body[j] == '.') {
            if (++points > 1) return std::nullopt;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    if (j < body.size()) {
        if (body[j] != 'e' && body[j] != 'E') return std::nullopt;
        ++j;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
        size_t exp_digits = 0;
        while (j < body.size() && is_digit(body[j])) ++j, ++exp_digits;
        if (exp_digits == 0 || j != body.size()) return std::nullopt;
    }
    // The text is now plain decimal; strtof rounds to nearest and saturates to inf or 0.
    std::string text(piece);
    errno = 0;
    return std::strtof(text.c_str(), nullptr);
}

}  // namespace

Checked<std::string> parse_scene(const std::string& text) {
    if (text.empty()) return Checked<std::string>(std::in_place_index<1>, kSceneReason);
    std::string out = text;
    for (char& c : out) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
        if (!ok) return Checked<std::string>(std::in_place_index<1>, kSceneReason);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return Checked<std::string>(std::in_place_index<0>, std::move(out));
}

Checked<Placement> parse_view(const std::string& text) {
    std::vector<float> numbers;
    size_t start = 0;
    size_t pieces = 0;
    bool bad = false;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string_view piece = std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos
                                                                                                  : comma - start);
        ++pieces;
        if (!bad) {
            if (auto v = parse_f32(piece)) numbers.push_back(*v);
            else bad = true;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (bad || pieces != 7) return Checked<Placement>(std::in_place_index<1>, kViewCountReason);
    for (float v : numbers)
        if (!std::isfinite(v)) return Checked<Placement>(std::in_place_index<1>, kViewUnitReason);
    float qx = numbers[3], qy = numbers[4], qz = numbers[5], qw = numbers[6];
    float a = qx * qx;
    float b = qz * qz;
    float c = qy * qy;
    float d = qw * qw;
    float sq = (a + b) + (c + d);
    float diff = std::fabs(sq - 1.0f);
    if (!(diff <= 0.0002f)) return Checked<Placement>(std::in_place_index<1>, kViewUnitReason);
    float len = std::sqrt(sq);
    Placement p;
    p.translation = {numbers[0], numbers[1], numbers[2]};
    p.rotation = {qx / len, qy / len, qz / len, qw / len};
    return Checked<Placement>(std::in_place_index<0>, p);
}

Checked<std::uint64_t> parse_movie(const std::string& text) {
    std::string_view s = text;
    if (s.empty()) return Checked<std::uint64_t>(std::in_place_index<1>, "cannot parse integer from empty string");
    if (s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return Checked<std::uint64_t>(std::in_place_index<1>, "invalid digit found in string");
    std::uint64_t v = 0;
    for (char ch : s) {
        if (!is_digit(ch)) return Checked<std::uint64_t>(std::in_place_index<1>, "invalid digit found in string");
        unsigned d = static_cast<unsigned>(ch - '0');
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
            return Checked<std::uint64_t>(std::in_place_index<1>, "number too large to fit in target type");
        v = v * 10 + d;
    }
    return Checked<std::uint64_t>(std::in_place_index<0>, v);
}

Checked<std::uint8_t> parse_volume(const std::string& text) {
    std::string_view s = text;
    if (s.empty()) return Checked<std::uint8_t>(std::in_place_index<1>, "cannot parse integer from empty string");
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return Checked<std::uint8_t>(std::in_place_index<1>, "invalid digit found in string");
    // Read as a signed 64-bit number first so that the reason matches what the text is.
    std::uint64_t mag = 0;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (char ch : s) {
        if (!is_digit(ch)) return Checked<std::uint8_t>(std::in_place_index<1>, "invalid digit found in string");
        unsigned d = static_cast<unsigned>(ch - '0');
        if (mag > (limit - d) / 10)
            return Checked<std::uint8_t>(std::in_place_index<1>, negative
                                                                      ? "number too small to fit in target type"
                                                                      : "number too large to fit in target type");
        mag = mag * 10 + d;
    }
    if (negative && mag != 0) return Checked<std::uint8_t>(std::in_place_index<1>, "-" + std::to_string(mag) + " is not in 0..=100");
    if (mag > 100) return Checked<std::uint8_t>(std::in_place_index<1>, std::to_string(mag) + " is not in 0..=100");
    return Checked<std::uint8_t>(std::in_place_index<0>, static_cast<std::uint8_t>(mag));
}

float volume_scale(std::optional<std::uint8_t> volume) {
    if (!volume) return 1.0f;
    return static_cast<float>(*volume) / 100.0f;
}

}  // namespace kelva_app::launch
