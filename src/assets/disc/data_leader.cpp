#include "assets/disc/data_leader.hpp"

#include <algorithm>
#include <cstring>

namespace kelva_assets::disc {

namespace {

constexpr std::size_t kSector = 2352;
constexpr std::uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

}  // namespace

std::size_t blank_data_leader(std::span<std::uint8_t> pcm) {
    std::size_t p = 0;
    if (pcm.size() >= 12) {
        for (;;) {
            const std::size_t window = std::min(kSector, pcm.size() - p);
            std::size_t found = window;
            for (std::size_t s = 0; s + 12 <= window; ++s) {
                if (std::memcmp(pcm.data() + p + s, kSync, 12) == 0) {
                    found = s;
                    break;
                }
            }
            if (found == window) break;
            p = std::min(p + found + kSector, pcm.size());
            if (pcm.size() - p <= 11) break;
        }
    }
    std::size_t count = std::min((p + 3) / 4 * 4, pcm.size());
    std::fill(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(count), std::uint8_t{0});
    return count;
}

std::string track_message(const std::filesystem::path& image, std::uint32_t track, std::string_view message) {
    return image.string() + " track " + std::to_string(track) + ": " + std::string(message);
}

}  // namespace kelva_assets::disc
