#include "media/smk/audio.hpp"

#include <algorithm>
#include <cstring>

#include "base/bytes.hpp"
#include "media/smk/bits.hpp"

namespace smk {

namespace {

constexpr std::string_view kTarget = "smk::audio";

Status decode_dpcm(AudioTrack& track, std::span<const std::uint8_t> payload, const LogSink& log) {
    if (payload.size() < 4) return Error::invalid("DPCM: need 4 bytes for unpacked size");
    const std::uint32_t unpacked = kelva_base::load_u32le(payload.data());
    if (unpacked > track.buffer.size()) return Error::invalid("DPCM: unpacked size exceeds track buffer");
    track.decoded = unpacked;

    BitReader bits(payload.subspan(4));
    std::uint32_t present, stereo_bit, wide_bit;
    if (!bits.next_bit(present)) return Error::exhausted();
    if (!present) return Error::invalid("DPCM: initial bit must be 1");
    if (!bits.next_bit(stereo_bit) || !bits.next_bit(wide_bit)) return Error::exhausted();
    const bool stereo = stereo_bit != 0, wide = wide_bit != 0;
    if (stereo != (track.channels == 2) && log) log(kTarget, "audio mono/stereo mismatch in DPCM stream");
    if (wide != (track.bits == 16) && log) log(kTarget, "audio 8/16-bit mismatch in DPCM stream");
    // The previous sample of a channel lies `channels` samples back (the
    // header's count): a mono stream on a stereo track would start before the buffer.
    const std::size_t channels = track.channels == 2 ? 2 : 1;
    if (!stereo && channels == 2) return Error::invalid("DPCM: mono stream on a stereo track");
    const std::size_t start_bytes = (stereo ? 2u : 1u) * (wide ? 2u : 1u);
    if (start_bytes > track.buffer.size()) return Error::invalid("DPCM: starting samples exceed track buffer");
    // A 16-bit sample is written whole, so an odd size needs one byte more room.
    if (wide && (std::uint64_t(unpacked) + 1) / 2 * 2 > track.buffer.size())
        return Error::invalid("DPCM: unpacked size exceeds track buffer");

    const std::size_t tree_count = (stereo ? 2u : 1u) * (wide ? 2u : 1u);
    HuffTree8 trees[4];
    for (std::size_t t = 0; t < tree_count; ++t) {
        KELVA_TRY_ASSIGN(trees[t], HuffTree8::build(bits));
    }

    std::uint8_t* out = track.buffer.data();
    std::uint32_t v;
    if (!wide) {
        if (stereo) {
            if (!bits.next_bits8(v)) return Error::exhausted();
            out[1] = std::uint8_t(v);
        }
        if (!bits.next_bits8(v)) return Error::exhausted();
        out[0] = std::uint8_t(v);
        std::size_t i = stereo ? 2 : 1;
        while (i < unpacked) {
            if (!trees[0].next(bits, v)) return Error::exhausted();
            out[i] = std::uint8_t(out[i - channels] + v);
            if (stereo && i + 1 < unpacked) {
                if (!trees[1].next(bits, v)) return Error::exhausted();
                out[i + 1] = std::uint8_t(out[i - 1] + v);
                i += 2;
            } else {
                i += 1;
            }
        }
        return {};
    }

    auto read_start = [&](std::size_t at) -> Status {
        std::uint32_t hi, lo;
        if (!bits.next_bits8(hi)) return Error::exhausted();
        if (!bits.next_bits8(lo)) return Error::exhausted();
        out[at] = std::uint8_t(lo);
        out[at + 1] = std::uint8_t(hi);
        return {};
    };
    if (stereo) KELVA_TRY(read_start(2));
    KELVA_TRY(read_start(0));
    auto sample = [&](std::size_t x) { return std::uint32_t(out[2 * x] | (out[2 * x + 1] << 8)); };
    auto store = [&](std::size_t x, std::uint32_t s) {
        out[2 * x] = std::uint8_t(s);
        out[2 * x + 1] = std::uint8_t(s >> 8);
    };
    std::size_t o = stereo ? 4 : 2;
    std::uint32_t lo, hi;
    while (o < unpacked) {
        const std::size_t x = o / 2;
        if (!trees[0].next(bits, lo) || !trees[1].next(bits, hi)) return Error::exhausted();
        store(x, sample(x - channels) + (hi << 8 | lo));
        if (stereo && o + 2 < unpacked) {
            if (!trees[2].next(bits, lo) || !trees[3].next(bits, hi)) return Error::exhausted();
            store(x + 1, sample(x - 1) + (hi << 8 | lo));
            o += 4;
        } else {
            o += 2;
        }
    }
    return {};
}

}  // namespace

Status decode_audio(AudioTrack& track, std::span<const std::uint8_t> payload, const LogSink& log) {
    switch (track.compression) {
        case Compression::Raw: {
            const std::size_t n = std::min(track.buffer.size(), payload.size());
            if (n > 0) std::memcpy(track.buffer.data(), payload.data(), n);
            track.decoded = std::uint32_t(n);
            return {};
        }
        case Compression::Bink: return Error::invalid("Bink audio compression is unsupported");
        case Compression::Dpcm: return decode_dpcm(track, payload, log);
    }
    return {};
}

}  // namespace smk
