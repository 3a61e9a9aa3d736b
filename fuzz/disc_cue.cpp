// The cue sheet reader on arbitrary text: it never crashes, and any range it
// answers with lies on raw sector boundaries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/disc/cue_sheet.hpp"

// Input: the track number (u32 LE), a byte whose low bit asks for audio, then the sheet.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint32_t track = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
                                std::uint32_t(data[3]) << 24;
    const std::string_view text(reinterpret_cast<const char*>(data + 5), size - 5);
    auto range = kelva_assets::disc::parse_cue_sheet(text, track, (data[4] & 1) != 0);
    if (range.ok()) {
        if (range->start % kelva_assets::disc::kRawSectorSize != 0) std::abort();
        if (range->end && *range->end % kelva_assets::disc::kRawSectorSize != 0) std::abort();
    } else if (range.error().message().empty()) {
        std::abort();
    }
    return 0;
}
