// labels: media
#include "media/packets.hpp"

#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "media/smk_test_movies.hpp"

using namespace kelva_fixtures;
using kelva_media::MemorySource;
using kelva_media::packets::kStreamingCapacity;
using kelva_media::packets::PacketStream;
using smk_test::Layout;

namespace {

// A memory source the test can still look at after the stream took it.
struct Watched {
    MemorySource* source = nullptr;
    std::unique_ptr<kelva_media::ByteSource> owned;
};

Watched watch(ByteVec bytes) {
    auto s = std::make_unique<MemorySource>(std::move(bytes));
    Watched w{s.get(), nullptr};
    w.owned = std::move(s);
    return w;
}

std::string error_of(const kelva_base::Result<PacketStream>& r) { return r ? "ok" : r.error().chained(); }

}  // namespace

TEST(PacketStream, OpeningFailures) {
    const ByteVec good = smk_test::header({});
    ByteVec bad_sig = good;
    bad_sig[0] = 'X';
    ByteVec bad_tree = good;
    bad_tree.back() = 0x02;
    struct Case {
        const char* name;
        ByteVec bytes;
        const char* text;
    };
    const Case cases[] = {
        {"103 bytes", ByteVec(good.begin(), good.begin() + 103), "unexpected end of data: 104 bytes wanted, 103 left"},
        {"not a movie", bad_sig, "invalid SMK signature"},
        {"header cut short", ByteVec(good.begin(), good.end() - 1),
         "unexpected end of data: 6 bytes wanted, 5 left"},
        {"tree refused", bad_tree, "huffman tree build failed: expected trailing 0 bit"},
        {"width 0 refused", [] {
             Layout l;
             l.width = 0;
             return smk_test::header(l);
         }(),
         "invalid data: invalid dimensions or streaming allocation budget exceeded"},
    };
    for (const auto& c : cases) {
        auto r = PacketStream::open(std::make_unique<MemorySource>(c.bytes), 0xFF);
        EXPECT_EQ(error_of(r), c.text) << c.name;
        if (!r) {
            EXPECT_TRUE(r.error().causes().empty()) << c.name;
        }
    }
}

TEST(PacketStream, HeaderCapacity) {
    for (std::uint64_t total : {kStreamingCapacity, kStreamingCapacity + 1}) {
        Layout l;
        l.trees = ByteVec(std::size_t(total - 104 - 5), 0);  // four empty trees, then ignored bits
        ByteVec bytes = smk_test::header(l);
        ASSERT_EQ(bytes.size(), total);
        auto w = watch(bytes);
        auto r = PacketStream::open(std::move(w.owned), 0x80);
        if (total == kStreamingCapacity) {
            ASSERT_TRUE(r) << r.error().chained();
            EXPECT_EQ(w.source->position(), total);
        } else {
            EXPECT_EQ(error_of(r), "movie header exceeds streaming capacity");
        }
    }
    // Refused before anything past the fixed part is read.
    Layout l;
    l.trees = ByteVec(std::size_t(kStreamingCapacity - 104 - 5 + 1), 0);
    ByteVec fixed = smk_test::header(l);
    fixed.resize(104);
    auto w = watch(fixed);
    auto r = PacketStream::open(std::move(w.owned), 0x80);
    EXPECT_EQ(error_of(r), "movie header exceeds streaming capacity");
}

TEST(PacketStream, PacketCapacityAndFlagBits) {
    Layout l;
    l.frames = 3;
    l.size_words = {9, std::uint32_t(kStreamingCapacity), std::uint32_t(kStreamingCapacity) + 4};
    ByteVec bytes = smk_test::header(l);
    const std::size_t header_size = bytes.size();
    bytes.resize(bytes.size() + 8 + kStreamingCapacity + 16, 0);
    auto w = watch(bytes);
    auto stream = PacketStream::open(std::move(w.owned), 0x80);
    ASSERT_TRUE(stream) << stream.error().chained();
    EXPECT_TRUE(stream->next_packet().value());
    EXPECT_EQ(w.source->position(), header_size + 8);  // a size word of 9 is an 8-byte packet
    EXPECT_TRUE(stream->next_packet().value());
    EXPECT_EQ(w.source->position(), header_size + 8 + kStreamingCapacity);
    auto over = stream->next_packet();
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().chained(), "movie packet exceeds streaming capacity");
    EXPECT_EQ(w.source->position(), header_size + 8 + kStreamingCapacity);
}

TEST(PacketStream, EndOfStreamAndTruncation) {
    SmackerMovie movie = smacker_sample_movie('4', 16, 16, 4);
    movie.flags = 1;  // the fourth frame is the ring frame
    const ByteVec bytes = write_smacker_movie(movie);
    {
        auto w = watch(bytes);
        auto stream = PacketStream::open(std::move(w.owned), 0xFF);
        ASSERT_TRUE(stream) << stream.error().chained();
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(stream->next_packet().value()) << i;
        EXPECT_EQ(w.source->position(), bytes.size());
        EXPECT_FALSE(stream->next_packet().value());
        EXPECT_FALSE(stream->next_packet().value());
        EXPECT_EQ(stream->decoder().frame_count(), 3u);
    }
    {
        // The file ends in the middle of the third packet.
        const auto header = *smk::header_size(bytes).value();
        const std::uint32_t third_at = std::uint32_t(header) + (kelva_base::load_u32le(&bytes[104]) & ~3u) +
                                       (kelva_base::load_u32le(&bytes[108]) & ~3u);
        auto w = watch(ByteVec(bytes.begin(), bytes.begin() + third_at + 5));
        auto stream = PacketStream::open(std::move(w.owned), 0xFF);
        ASSERT_TRUE(stream);
        EXPECT_TRUE(stream->next_packet().value());
        EXPECT_TRUE(stream->next_packet().value());
        auto cut = stream->next_packet();
        ASSERT_FALSE(cut);
        EXPECT_EQ(cut.error().message(), "truncated movie packet");
        ASSERT_EQ(cut.error().causes().size(), 1u);
        EXPECT_NE(cut.error().causes()[0].find("unexpected end of data"), std::string::npos);
        EXPECT_EQ(w.source->position(), third_at + 5);
    }
}

TEST(PacketStream, MaskSelectsWhatIsDecoded) {
    std::array<SmackerTrack, 7> tracks{};
    tracks[0] = {.present = true, .dpcm = true, .sixteen_bit = true};
    tracks[1] = {.present = true};
    const SmackerMovie movie = smacker_sample_movie('4', 16, 16, 3, tracks);
    const ByteVec bytes = write_smacker_movie(movie);
    struct Case {
        std::uint8_t mask;
        bool video;
        bool track0, track1;
    };
    for (const Case c : {Case{0x80, true, false, false}, Case{0x01, false, true, false}, Case{0x00, false, false, false},
                         Case{0xFF, true, true, true}, Case{0x02, false, false, true}}) {
        auto stream = PacketStream::open(std::make_unique<MemorySource>(bytes), c.mask);
        ASSERT_TRUE(stream);
        for (std::size_t f = 0; f < movie.frames.size(); ++f) {
            ASSERT_TRUE(stream->next_packet().value());
            const auto& d = stream->decoder();
            const ByteVec image(d.image().begin(), d.image().end());
            EXPECT_EQ(image, c.video ? movie.frames[f].image : ByteVec(256, 0)) << int(c.mask);
            EXPECT_EQ(d.palette() == smk::Palette{}, !c.video) << int(c.mask);
            auto a0 = d.audio_data(0), a1 = d.audio_data(1);
            EXPECT_EQ(ByteVec(a0.begin(), a0.end()), c.track0 ? *movie.frames[f].audio[0] : ByteVec{}) << int(c.mask);
            EXPECT_EQ(ByteVec(a1.begin(), a1.end()), c.track1 ? *movie.frames[f].audio[1] : ByteVec{}) << int(c.mask);
        }
        EXPECT_FALSE(stream->next_packet().value());
    }
}

TEST(PacketStream, DecoderRefusalsAndWarningsPassThrough) {
    Layout l;
    l.size_words = {8};
    l.types = {0x02};
    l.audio_rates[0] = smk_test::track_word(22050, false, false, false) | (1u << 26);
    l.audio_sizes[0] = 16;
    ByteVec bytes = smk_test::header(l);
    ByteBuilder packet;
    packet.u32le(9).u32le(0);
    bytes.insert(bytes.end(), packet.bytes.begin(), packet.bytes.end());
    std::vector<std::string> lines;
    auto stream = PacketStream::open(std::make_unique<MemorySource>(bytes), 0x81,
                                     [&](std::string_view target, std::string_view text) {
                                         lines.push_back(std::string(target) + ": " + std::string(text));
                                     });
    ASSERT_TRUE(stream);
    EXPECT_EQ(lines, (std::vector<std::string>{"smk::smk: audio track 0 uses Bink compression (unsupported)"}));
    auto r = stream->next_packet();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chained(), "invalid data: audio size exceeds chunk");
    EXPECT_FALSE(stream->next_packet().value());  // the failed packet was consumed
}
