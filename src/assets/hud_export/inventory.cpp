#include "assets/hud_export/inventory.hpp"

#include <cmath>
#include <limits>

#include "assets/source/failure_context.hpp"
#include "assets/source/original_source.hpp"
#include "base/utf8.hpp"

namespace kelva_assets::hud_export {

using kelva_base::Error;
using kelva_base::Result;

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

Result<IniText> read_ini_text(kelva_base::Bytes bytes, std::string_view file_name) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!kelva_base::valid_utf8(text)) return Error("hud: " + std::string(file_name) + " is not UTF-8");
    IniText out;
    std::string section;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line.substr(0, line.find(';')));
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = fold(line.substr(1, line.size() - 2));
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // emplace keeps the first value of a repeated key
        out.emplace(std::pair{section, fold(trim(line.substr(0, eq)))}, std::string(trim(line.substr(eq + 1))));
    }
    return out;
}

std::int32_t round_coordinate(float value) {
    if (std::isnan(value)) return 0;
    const float r = std::nearbyint(value);  // default rounding: ties to even
    if (r >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

Result<std::array<std::int32_t, 3>> model_extents(const olvex::import::rob::RobArchive& archive, std::int32_t scale,
                                                  std::string_view model_file) {
    const std::string stem = source::file_stem(model_file);
    const olvex::import::rob::RobSegment* segment = nullptr;
    for (const auto& s : archive.segments)
        if (source::file_stem(olvex::import::rob::segment_name(s)) == stem) {
            segment = &s;
            break;
        }
    if (!segment) return Error("model " + stem + " absent from INVENTRY.ROB");
    KELVA_TRY_ASSIGN(auto model, source::with_context(olvex::import::rob::segment_model(*segment),
                                                      [&] { return "model " + stem; }));
    std::array<std::int32_t, 3> high{}, low{};
    for (const auto& v : model.vertices)
        for (int axis = 0; axis < 3; ++axis) {
            const std::int32_t c = round_coordinate(v[axis]);
            if (c >= 0 && c > high[axis]) high[axis] = c;
            if (c < 0 && c < low[axis]) low[axis] = c;
        }
    std::array<std::int32_t, 3> extents{};
    for (int axis = 0; axis < 3; ++axis) {
        const std::string where = "model " + stem + ": axis " + std::to_string(axis);
        if (low[axis] == std::numeric_limits<std::int32_t>::min()) return Error(where + " magnitude overflow");
        const std::int32_t magnitude = -low[axis];
        if (axis == 1) {
            // Both halves are at most 2^31 - 1: the sum may not fit, so it saturates.
            const std::int64_t sum = std::int64_t{high[1]} + magnitude;
            extents[1] = static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
            continue;
        }
        const std::int64_t a = std::int64_t{high[axis]} * scale, b = std::int64_t{magnitude} * scale;
        const auto fits = [](std::int64_t v) {
            return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
        };
        if (!fits(a) || !fits(b)) return Error(where + " scaled extent overflow");
        // Arithmetic shifts, as the game divides by 256.
        extents[axis] = (static_cast<std::int32_t>(a) >> 8) + (static_cast<std::int32_t>(b) >> 8);
    }
    return extents;
}

}  // namespace kelva_assets::hud_export
