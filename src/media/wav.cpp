#include "media/wav.hpp"

#include <cstring>
#include <limits>

using kelva_base::Error;
using kelva_base::Result;

namespace kelva_media {

namespace {

void put_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

Result<std::vector<std::uint8_t>> wav_image(std::uint64_t pcm_length, std::uint32_t sample_rate,
                                            std::uint16_t channels, std::uint16_t bits) {
    if (sample_rate == 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16))
        return Error("unsupported PCM format");
    const std::uint32_t block_align = std::uint32_t(channels) * bits / 8;
    if (pcm_length % block_align != 0) return Error("incomplete PCM frame");
    if (pcm_length > std::numeric_limits<std::uint32_t>::max())
        return Error("out of range integral type conversion attempted");
    const std::uint64_t pad = pcm_length % 2;
    const std::uint64_t riff_size = 36 + pcm_length + pad;
    if (riff_size > std::numeric_limits<std::uint32_t>::max()) return Error("PCM too large");
    const std::uint64_t byte_rate = std::uint64_t(sample_rate) * block_align;
    if (byte_rate > std::numeric_limits<std::uint32_t>::max()) return Error("PCM rate overflow");

    std::vector<std::uint8_t> out(kWavHeaderSize + pcm_length + pad);
    std::uint8_t* h = out.data();
    std::memcpy(h, "RIFF", 4);
    put_u32(h + 4, static_cast<std::uint32_t>(riff_size));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1);
    put_u16(h + 22, channels);
    put_u32(h + 24, sample_rate);
    put_u32(h + 28, static_cast<std::uint32_t>(byte_rate));
    put_u16(h + 32, static_cast<std::uint16_t>(block_align));
    put_u16(h + 34, bits);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, static_cast<std::uint32_t>(pcm_length));
    return out;
}

Result<std::vector<std::uint8_t>> pcm_to_wav(std::span<const std::uint8_t> pcm, std::uint32_t sample_rate,
                                             std::uint16_t channels, std::uint16_t bits) {
    KELVA_TRY_ASSIGN(std::vector<std::uint8_t> out, wav_image(pcm.size(), sample_rate, channels, bits));
    if (!pcm.empty()) std::memcpy(out.data() + kWavHeaderSize, pcm.data(), pcm.size());
    return out;
}

}  // namespace kelva_media
