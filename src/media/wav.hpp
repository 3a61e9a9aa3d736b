#pragma once
// Raw PCM wrapped into an in-memory WAVE file: the one writer of every sound
// the exports put into the cache.
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kelva_media {

inline constexpr std::size_t kWavHeaderSize = 44;

// A complete WAVE image whose PCM bytes are still zero: the header is written
// and `pcm_length` bytes at offset 44 wait to be filled, so a large track is
// read straight into its final buffer. A pad byte follows an odd length.
kelva_base::Result<std::vector<std::uint8_t>> wav_image(std::uint64_t pcm_length, std::uint32_t sample_rate,
                                                        std::uint16_t channels, std::uint16_t bits);

// The PCM bytes, unchanged, behind a 44-byte header.
kelva_base::Result<std::vector<std::uint8_t>> pcm_to_wav(std::span<const std::uint8_t> pcm, std::uint32_t sample_rate,
                                                         std::uint16_t channels, std::uint16_t bits);

}  // namespace kelva_media
