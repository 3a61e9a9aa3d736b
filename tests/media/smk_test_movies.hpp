#pragma once
// Hand-laid Smacker headers for tests that need fields the encoder never writes.
#include "fixtures/smacker_writer.hpp"

namespace smk_test {

using kelva_fixtures::ByteBuilder;
using kelva_fixtures::ByteVec;

struct Layout {
    char version = '2';
    std::uint32_t width = 16;
    std::uint32_t height = 16;
    std::uint32_t frames = 1;
    std::int32_t frame_rate = 100;
    std::uint32_t flags = 0;
    std::array<std::uint32_t, 7> audio_rates{};
    std::array<std::uint32_t, 7> audio_sizes{};
    std::array<std::uint32_t, 4> tree_sizes{12, 12, 12, 12};
    std::vector<std::uint32_t> size_words;  // one a packet; missing ones are 0
    std::vector<std::uint8_t> types;         // one a packet; missing ones are 0
    ByteVec trees{0x00};                     // four empty trees: lookups give 0 and read nothing
};

inline ByteVec header(const Layout& l) {
    const char signature[5] = {'S', 'M', 'K', l.version, 0};
    ByteBuilder b;
    b.raw(kelva_fixtures::write_smacker_header({.signature = signature,
                                                .width = l.width,
                                                .height = l.height,
                                                .frames = l.frames,
                                                .frame_rate = l.frame_rate,
                                                .flags = l.flags,
                                                .audio_rates = l.audio_rates}));
    for (std::size_t k = 0; k < 7; ++k) b.put_u32le(24 + 4 * k, l.audio_sizes[k]);
    b.put_u32le(52, std::uint32_t(l.trees.size()));
    for (std::size_t t = 0; t < 4; ++t) b.put_u32le(56 + 4 * t, l.tree_sizes[t]);
    const std::size_t n = std::size_t(l.frames) + (l.flags & 1);
    for (std::size_t i = 0; i < n; ++i) b.u32le(i < l.size_words.size() ? l.size_words[i] : 0);
    for (std::size_t i = 0; i < n; ++i) b.u8(i < l.types.size() ? l.types[i] : 0);
    b.raw(l.trees);
    return b.bytes;
}

// The rate word of a present track.
constexpr std::uint32_t track_word(std::uint32_t rate, bool stereo, bool sixteen, bool dpcm) {
    return rate | (1u << 30) | (stereo ? 1u << 28 : 0) | (sixteen ? 1u << 29 : 0) | (dpcm ? 1u << 31 : 0);
}

}  // namespace smk_test
