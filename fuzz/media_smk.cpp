// Smacker movies through the packet stream, every track and the video decoded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/packets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto source = std::make_unique<kelva_media::MemorySource>(std::vector<std::uint8_t>(data, data + size));
    auto stream = kelva_media::packets::PacketStream::open(std::move(source), 0xFF);
    if (!stream) return 0;
    for (;;) {
        const std::uint32_t before = stream->decoder().next_packet();
        auto more = stream->next_packet();
        if (more && !*more) break;
        // A refused frame is consumed and the next one can follow; a refused read ends the movie.
        if (!more && stream->decoder().next_packet() == before) break;
        (void)stream->decoder().audio_data(0);
    }
    return 0;
}
