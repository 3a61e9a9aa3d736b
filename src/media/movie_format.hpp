#pragma once
// The format the cache recorded for a movie, checked against the file opened for playback.
#include <cstdint>

#include "base/error.hpp"
#include "media/smk/decoder.hpp"

namespace kelva_media {

struct MovieFormat {
    std::uint32_t frames = 0;        // without the ring frame
    std::uint32_t frame_micros = 0;  // whole microseconds per frame
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool doubled = false;  // rows doubled or interlaced

    kelva_base::Status check(const smk::Decoder& decoder) const;
};

}  // namespace kelva_media
