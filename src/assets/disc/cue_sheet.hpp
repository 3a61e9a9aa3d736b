#pragma once
// The cue sheet beside a CD image: which byte range of the raw image holds a
// track. Only a sheet with one BINARY file and TRACK / INDEX lines is read;
// every position is counted in raw 2352-byte sectors.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace kelva_assets::disc {

inline constexpr std::uint64_t kRawSectorSize = 2352;

struct CueTrackRange {
    std::string file;  // as written between the quotes; may be empty
    std::uint64_t start = 0;
    // Exclusive; absent for the sheet's last entry (the image's end stands in).
    std::optional<std::uint64_t> end;
    bool operator==(const CueTrackRange&) const = default;
};

// A time whose byte offset would not fit 64 bits is refused as a bad INDEX
// line. The range is not checked for end >= start here.
kelva_base::Result<CueTrackRange> parse_cue_sheet(std::string_view text, std::uint32_t track, bool want_audio);

}  // namespace kelva_assets::disc
