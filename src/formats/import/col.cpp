#include "formats/import/col.hpp"

#include <cstdlib>
#include <string>

namespace olvex::import::col {

std::array<std::uint8_t, 768> ColPalette::flat() const {
    std::array<std::uint8_t, 768> out{};
    for (std::size_t n = 0; n < 256; ++n)
        for (std::size_t c = 0; c < 3; ++c) out[3 * n + c] = entries[n][c];
    return out;
}

OlvexResult<ColPalette> parse_col_palette(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kColFileSize)
        return OlvexError::parse("COL file too small: " + std::to_string(bytes.size()) + " bytes (expected " +
                                 std::to_string(kColFileSize) + ")");
    ColPalette palette;
    for (std::size_t n = 0; n < 256; ++n)
        for (std::size_t c = 0; c < 3; ++c) palette.entries[n][c] = bytes[8 + 3 * n + c];
    return palette;
}

std::uint8_t nearest_palette_index(const std::array<std::array<std::uint8_t, 3>, 256>& palette,
                                   std::uint32_t colour) {
    const int target[3] = {int(colour & 63), int((colour >> 8) & 63), int((colour >> 16) & 63)};
    int least_distance = 999;
    int distance_choice = 231;
    long least_luminance = 9999;
    int luminance_choice = 0;
    // A negative difference counts one less than its size.
    auto magnitude = [](int d) { return d >= 0 ? d : -d - 1; };
    for (int n = 1; n < 256; ++n) {
        const auto& e = palette[std::size_t(n)];
        if (e[0] == target[0] && e[1] == target[1] && e[2] == target[2]) return std::uint8_t(n);
        if (int(e[0]) + int(e[1]) + int(e[2]) == 189) continue;
        const int d[3] = {target[0] - e[0], target[1] - e[1], target[2] - e[2]};
        const int m[3] = {magnitude(d[0]), magnitude(d[1]), magnitude(d[2])};
        const int distance = m[0] + m[1] + m[2];
        if (distance <= least_distance) {
            distance_choice = n;
            least_distance = distance;
        }
        if (m[0] <= 8 && m[1] <= 8 && m[2] <= 8) {
            const long luminance = std::labs(19661L * d[0] + 38666L * d[1] + 7209L * d[2]);
            if (luminance <= least_luminance) {
                luminance_choice = n;
                least_luminance = luminance;
            }
        }
    }
    return std::uint8_t(least_luminance < 25 ? luminance_choice : distance_choice);
}

}  // namespace olvex::import::col
