// labels: media
#include "media/smk/audio.hpp"

#include <gtest/gtest.h>

#include "fixtures/smacker_writer.hpp"

using namespace kelva_fixtures;
using smk::AudioTrack;
using smk::Compression;

namespace {

AudioTrack track(Compression c, int channels, int bits, std::size_t buffer) {
    AudioTrack t;
    t.exists = t.enabled = true;
    t.compression = c;
    t.channels = std::uint8_t(channels);
    t.bits = std::uint8_t(bits);
    t.buffer.assign(buffer, 0xEE);
    return t;
}

ByteVec decoded(const AudioTrack& t) { return ByteVec(t.buffer.begin(), t.buffer.begin() + t.decoded); }

std::string outcome(const smk::Status& s) { return s ? "ok" : s.error().display(); }

}  // namespace

TEST(SmkAudio, RawAndBink) {
    AudioTrack raw = track(Compression::Raw, 1, 8, 100);
    ByteVec payload(150);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = std::uint8_t(i);
    ASSERT_TRUE(smk::decode_audio(raw, payload));
    EXPECT_EQ(decoded(raw), ByteVec(payload.begin(), payload.begin() + 100));
    ASSERT_TRUE(smk::decode_audio(raw, std::span(payload).first(30)));
    EXPECT_EQ(decoded(raw), ByteVec(payload.begin(), payload.begin() + 30));

    AudioTrack bink = track(Compression::Bink, 1, 16, 100);
    EXPECT_EQ(outcome(smk::decode_audio(bink, payload)), "invalid data: Bink audio compression is unsupported");
}

TEST(SmkAudio, DpcmExamples) {
    struct Case {
        const char* name;
        int channels, bits;
        ByteVec pcm;
    };
    const Case cases[] = {
        {"8-bit mono, start only", 1, 8, {10}},
        {"8-bit mono, deltas 1 and 255", 1, 8, {10, 11, 10}},
        {"8-bit wraps", 1, 8, {250, 5, 255, 0}},
        {"16-bit start 0x0102", 1, 16, {0x02, 0x01}},
        {"16-bit 0x7FFF + 1", 1, 16, {0xFF, 0x7F, 0x00, 0x80}},
        {"16-bit stereo, odd sample count", 2, 16, {1, 2, 3, 4, 5, 6, 0xFF, 0xFF, 0, 0}},
        {"8-bit stereo, odd byte count", 2, 8, {9, 200, 8, 100, 7}},
    };
    for (const auto& c : cases) {
        AudioTrack t = track(Compression::Dpcm, c.channels, c.bits, 64);
        const ByteVec payload = encode_smacker_dpcm(c.pcm, c.channels == 2, c.bits == 16);
        ASSERT_TRUE(smk::decode_audio(t, payload)) << c.name;
        EXPECT_EQ(decoded(t), c.pcm) << c.name;
    }
}

TEST(SmkAudio, DpcmRoundTripEveryLayout) {
    std::uint32_t seed = 5;
    for (int channels : {1, 2}) {
        for (int bits : {8, 16}) {
            ByteVec pcm(4000);
            for (auto& b : pcm) {
                seed = seed * 1103515245u + 12345u;
                b = std::uint8_t(seed >> 16);
            }
            AudioTrack t = track(Compression::Dpcm, channels, bits, 4000);
            ASSERT_TRUE(smk::decode_audio(t, encode_smacker_dpcm(pcm, channels == 2, bits == 16)));
            EXPECT_EQ(decoded(t), pcm) << channels << " channels, " << bits << " bits";
        }
    }
}

TEST(SmkAudio, DpcmRefusals) {
    auto payload_of = [](std::uint32_t unpacked, std::initializer_list<std::uint32_t> bits) {
        SmkBitWriter w;
        w.bits8(unpacked).bits8(unpacked >> 8).bits8(unpacked >> 16).bits8(unpacked >> 24);
        for (auto x : bits) w.bit(x);
        return w.bytes;
    };
    ByteBuilder four;
    four.u32le(7);
    struct Case {
        const char* name;
        int channels, bits;
        std::size_t buffer;
        ByteVec payload;
        const char* text;
        std::uint32_t decoded;
    };
    const Case cases[] = {
        {"three bytes", 1, 8, 64, {1, 0, 0}, "invalid data: DPCM: need 4 bytes for unpacked size", 0},
        {"size word only", 1, 8, 64, four.bytes, "bitstream exhausted", 7},
        {"no data bit", 1, 8, 64, payload_of(2, {0, 0, 0}), "invalid data: DPCM: initial bit must be 1", 2},
        {"unpacked past the buffer", 1, 8, 64, encode_smacker_dpcm(ByteVec(65, 1), false, false),
         "invalid data: DPCM: unpacked size exceeds track buffer", 0},
        {"odd 16-bit size filling the buffer", 1, 16, 5, payload_of(5, {1, 0, 1}),
         "invalid data: DPCM: unpacked size exceeds track buffer", 5},
        {"starting samples past the buffer", 1, 16, 1, payload_of(1, {1, 0, 1}),
         "invalid data: DPCM: starting samples exceed track buffer", 1},
        {"mono stream, stereo track", 2, 8, 64, encode_smacker_dpcm(ByteVec(8, 1), false, false),
         "invalid data: DPCM: mono stream on a stereo track", 8},
        {"trees cut short", 1, 8, 64, payload_of(3, {1, 0, 0, 1}), "bitstream exhausted", 3},
    };
    for (const auto& c : cases) {
        AudioTrack t = track(Compression::Dpcm, c.channels, c.bits, c.buffer);
        EXPECT_EQ(outcome(smk::decode_audio(t, c.payload)), c.text) << c.name;
        EXPECT_EQ(t.decoded, c.decoded) << c.name;
        EXPECT_LE(t.decoded, t.buffer.size()) << c.name;
    }
}

TEST(SmkAudio, MismatchesAreWarnings) {
    std::vector<std::string> lines;
    const smk::LogSink log = [&](std::string_view target, std::string_view text) {
        lines.push_back(std::string(target) + " " + std::string(text));
    };
    // A stereo stream on a mono track decodes (each sample then follows the one before it).
    AudioTrack mono = track(Compression::Dpcm, 1, 8, 64);
    ASSERT_TRUE(smk::decode_audio(mono, encode_smacker_dpcm({1, 2, 3, 4}, true, false), log));
    EXPECT_EQ(mono.decoded, 4u);
    AudioTrack eight = track(Compression::Dpcm, 1, 8, 64);
    ASSERT_TRUE(smk::decode_audio(eight, encode_smacker_dpcm({1, 2, 3, 4}, false, true), log));
    EXPECT_EQ(decoded(eight), (ByteVec{1, 2, 3, 4}));
    EXPECT_EQ(lines, (std::vector<std::string>{"smk::audio audio mono/stereo mismatch in DPCM stream",
                                               "smk::audio audio 8/16-bit mismatch in DPCM stream"}));
}
