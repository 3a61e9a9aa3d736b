#pragma once
// A frame's audio chunks: raw PCM copied, Smacker DPCM decoded, Bink refused.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "media/smk/error.hpp"

namespace smk {

// Receives the decoder's warnings: log target, then text. Without one they are dropped.
using LogSink = std::function<void(std::string_view target, std::string_view text)>;

enum class Compression : std::uint8_t { Raw, Dpcm, Bink };

struct AudioTrack {
    bool exists = false;
    bool enabled = false;
    Compression compression = Compression::Raw;
    std::uint8_t channels = 0;
    std::uint8_t bits = 0;
    std::uint32_t rate = 0;
    // Sized once from the header's audio size; each chunk writes from its start.
    std::vector<std::uint8_t> buffer;
    // Valid bytes of the current frame; never above the buffer's size.
    std::uint32_t decoded = 0;
};

// Decodes one chunk's payload (the bytes after its length word) into the track.
// Samples written before a failure stay in the buffer.
Status decode_audio(AudioTrack& track, std::span<const std::uint8_t> payload, const LogSink& log = {});

}  // namespace smk
