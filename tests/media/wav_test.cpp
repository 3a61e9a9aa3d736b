// labels: media disc
#include <gtest/gtest.h>

#include <cstring>

#include "base/bytes.hpp"
#include "media/wav.hpp"

using kelva_media::pcm_to_wav;
using kelva_media::wav_image;

namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) { return kelva_base::load_u32le(&b[at]); }
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

TEST(PcmToWav, HeaderFieldsAndPadByte) {
    struct Case {
        std::vector<std::uint8_t> pcm;
        std::uint32_t rate;
        std::uint16_t channels, bits;
        std::size_t total;
    };
    const Case cases[] = {
        {{1, 2, 3}, 22050, 1, 8, 48},           // odd length: one pad byte
        {{}, 44100, 2, 16, 44},                 // header alone
        {{9, 8, 7, 6, 5, 4, 3, 2}, 44100, 2, 16, 52},
        {{1, 2}, 8000, 1, 16, 46},
    };
    for (const auto& c : cases) {
        auto wav = pcm_to_wav(c.pcm, c.rate, c.channels, c.bits);
        ASSERT_TRUE(wav.ok()) << wav.error().message();
        const auto& b = *wav;
        ASSERT_EQ(b.size(), c.total);
        const std::uint32_t align = c.channels * c.bits / 8;
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
        EXPECT_EQ(u32(b, 4), 36 + c.pcm.size() + c.pcm.size() % 2);
        EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(u32(b, 16), 16u);
        EXPECT_EQ(u16(b, 20), 1);
        EXPECT_EQ(u16(b, 22), c.channels);
        EXPECT_EQ(u32(b, 24), c.rate);
        EXPECT_EQ(u32(b, 28), c.rate * align);
        EXPECT_EQ(u16(b, 32), align);
        EXPECT_EQ(u16(b, 34), c.bits);
        EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
        EXPECT_EQ(u32(b, 40), c.pcm.size());
        EXPECT_TRUE(std::equal(c.pcm.begin(), c.pcm.end(), b.begin() + 44));
        if (c.pcm.size() % 2) EXPECT_EQ(b.back(), 0);
    }
}

TEST(PcmToWav, ChecksInTheirOrder) {
    struct Case {
        std::uint64_t length;
        std::uint32_t rate;
        std::uint16_t channels, bits;
        const char* message;
    };
    const Case cases[] = {
        {4, 0, 2, 16, "unsupported PCM format"},
        {4, 44100, 3, 16, "unsupported PCM format"},
        {4, 44100, 0, 16, "unsupported PCM format"},
        {4, 44100, 2, 24, "unsupported PCM format"},
        {3, 0, 2, 16, "unsupported PCM format"},  // the format is checked before the frames
        {6, 44100, 2, 16, "incomplete PCM frame"},
        {1, 44100, 1, 16, "incomplete PCM frame"},
        {5, 1073741824, 2, 16, "incomplete PCM frame"},
        {std::uint64_t{1} << 32, 44100, 2, 16, "out of range integral type conversion attempted"},
        {0xFFFFFFFCull, 44100, 2, 16, "PCM too large"},
        {0xFFFFFFDBull, 44100, 1, 8, "PCM too large"},  // 36 + length + pad only just over
        {4, 1073741824, 2, 16, "PCM rate overflow"},
    };
    for (const auto& c : cases) {
        auto wav = wav_image(c.length, c.rate, c.channels, c.bits);
        ASSERT_FALSE(wav.ok()) << c.message;
        EXPECT_EQ(wav.error().message(), c.message) << c.length << " " << c.rate;
    }
}
