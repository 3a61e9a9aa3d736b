// labels: media
#include "media/smk/decoder.hpp"

#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "media/smk_test_movies.hpp"

using namespace kelva_fixtures;
using smk::Decoder;
using smk::Error;
using smk_test::Layout;

namespace {

std::string outcome(const smk::Result<Decoder>& d) { return d ? "ok" : d.error().display(); }

ByteVec header_part(const ByteVec& movie) {
    const auto size = smk::header_size(std::span(movie).first(104));
    return ByteVec(movie.begin(), movie.begin() + std::ptrdiff_t(**size));
}

}  // namespace

TEST(SmkError, TextsAndDebugForms) {
    struct Case {
        Error error;
        const char* text;
        const char* debug;
    };
    const Case cases[] = {
        {Error::io("disk gone"), "I/O error: disk gone", "Io(disk gone)"},
        {Error::invalid_signature(), "invalid SMK signature", "InvalidSignature"},
        {Error::exhausted(), "bitstream exhausted", "BitstreamExhausted"},
        {Error::tree("huff8 tree size exceeded"), "huffman tree build failed: huff8 tree size exceeded",
         "TreeBuildFailed(huff8 tree size exceeded)"},
        {Error::invalid("palette incomplete"), "invalid data: palette incomplete", "InvalidData(palette incomplete)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.display(), c.text);
        EXPECT_EQ(c.error.diagnostic(), c.debug);
        // Carried into the program's error type without a cause, also for I/O.
        EXPECT_EQ(c.error.to_error().chained(), c.text);
        EXPECT_TRUE(c.error.to_error().causes().empty());
        EXPECT_EQ(c.error.to_error().kind(), std::string(c.debug).substr(0, std::string(c.debug).find('(')));
    }
}

TEST(SmkHeader, SizeFromTheFixedPart) {
    Layout l;
    l.frames = 10;
    l.flags = 1;
    l.trees = ByteVec(37, 0);
    const ByteVec h = smk_test::header(l);
    auto size = smk::header_size(std::span(h).first(104));
    ASSERT_TRUE(size);
    EXPECT_EQ(**size, 104u + 5 * 11 + 37);
    EXPECT_EQ(h.size(), **size);
    auto few = smk::header_size(std::span(h).first(103));
    ASSERT_TRUE(few);
    EXPECT_FALSE(*few);
    ByteVec bad = h;
    bad[3] = '3';
    EXPECT_EQ(smk::header_size(bad).error().kind(), Error::Kind::InvalidSignature);
    ByteVec overflow = h;
    overflow[12] = overflow[13] = overflow[14] = overflow[15] = 0xFF;
    EXPECT_EQ(smk::header_size(std::span(overflow).first(104)).error().display(),
              "invalid data: frame count overflow");
}

TEST(SmkHeader, RefusalsInOrder) {
    auto with = [](auto change) {
        Layout l;
        change(l);
        return smk_test::header(l);
    };
    const ByteVec good = smk_test::header({});
    ByteVec longer = good, shorter = good, sig = good, sig_smx = good;
    longer.push_back(0);
    shorter.pop_back();
    sig[3] = '3';
    sig_smx[2] = 'X';
    ByteVec overflow(104, 0);
    std::copy(good.begin(), good.begin() + 104, overflow.begin());
    overflow[12] = overflow[13] = overflow[14] = overflow[15] = 0xFF;
    overflow[20] = 1;
    struct Case {
        const char* name;
        ByteVec bytes;
        const char* text;
    };
    const Case cases[] = {
        {"103 bytes", ByteVec(good.begin(), good.begin() + 103), "invalid data: incomplete header"},
        {"version 3", sig, "invalid SMK signature"},
        {"not SMK", sig_smx, "invalid SMK signature"},
        {"frame count overflow", overflow, "invalid data: frame count overflow"},
        {"one byte longer", longer, "invalid data: incomplete or oversized header"},
        {"one byte shorter", shorter, "invalid data: incomplete or oversized header"},
        {"8192 x 8193", with([](Layout& l) { l.width = 8192, l.height = 8193; }),
         "invalid data: streaming allocation budget exceeded"},
        {"width 0", with([](Layout& l) { l.width = 0; }),
         "invalid data: invalid dimensions or streaming allocation budget exceeded"},
        {"height 0", with([](Layout& l) { l.height = 0; }),
         "invalid data: invalid dimensions or streaming allocation budget exceeded"},
        {"no frames", with([](Layout& l) { l.frames = 0; }),
         "invalid data: invalid dimensions or streaming allocation budget exceeded"},
        {"audio past the budget", with([](Layout& l) { l.audio_sizes[6] = 0x4000000 - 16 * 16 - 48 + 1; }),
         "invalid data: invalid dimensions or streaming allocation budget exceeded"},
        {"trees past the budget", with([](Layout& l) { l.tree_sizes = {0xFFFFFFF0u, 0xFFFFFFF0u, 12, 12}; }),
         "invalid data: invalid dimensions or streaming allocation budget exceeded"},
        {"whole budget", with([](Layout& l) { l.audio_sizes[6] = 0x4000000 - 16 * 16 - 48; }), "ok"},
        {"width 18", with([](Layout& l) { l.width = 18; }), "invalid data: width or height not a multiple of 4"},
        {"height 2", with([](Layout& l) { l.height = 2; }), "invalid data: width or height not a multiple of 4"},
        {"tree trailing bit", with([](Layout& l) { l.trees = {0x02}; }),
         "huffman tree build failed: expected trailing 0 bit"},
        {"trees cut short", with([](Layout& l) { l.trees = {}; }), "bitstream exhausted"},
        {"bits left after the trees", with([](Layout& l) { l.trees = {0x00, 0xFF, 0xFF}; }), "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(Decoder::from_header(c.bytes)), c.text) << c.name;
}

TEST(SmkHeader, Fields) {
    struct Case {
        std::int32_t rate;
        std::uint32_t flags;
        double interval;
        smk::RowMode mode;
    };
    const Case cases[] = {
        {66, 0, 66000.0, smk::RowMode::None},           {-6667, 2, 66670.0, smk::RowMode::Interlaced},
        {0, 4, 100000.0, smk::RowMode::Doubled},        {1, 6, 1000.0, smk::RowMode::Doubled},
        {INT32_MIN, 1, 21474836480.0, smk::RowMode::None},
    };
    for (const auto& c : cases) {
        Layout l;
        l.version = '4';
        l.width = 640;
        l.height = 240;
        l.frames = 10;
        l.frame_rate = c.rate;
        l.flags = c.flags;
        auto d = Decoder::from_header(smk_test::header(l));
        ASSERT_TRUE(d) << d.error().display();
        EXPECT_EQ(d->frame_interval(), c.interval);
        EXPECT_EQ(d->row_mode(), c.mode);
        EXPECT_EQ(d->frame_count(), 10u);
        EXPECT_EQ(d->packet_count(), 10u + (c.flags & 1));
        EXPECT_EQ(d->version(), '4');
        EXPECT_EQ(d->width(), 640u);
        EXPECT_EQ(d->height(), 240u);
        EXPECT_EQ(d->image().size(), 640u * 240);
        EXPECT_TRUE(d->video_enabled());
    }
}

TEST(SmkHeader, AudioTracksAndBinkWarning) {
    Layout l;
    l.audio_rates[0] = smk_test::track_word(22050, true, true, true);
    l.audio_rates[3] = smk_test::track_word(11025, false, false, false);
    l.audio_rates[5] = smk_test::track_word(44100, false, true, true) | (1u << 26);
    l.audio_rates[6] = 44100;  // no presence bit: ignored
    l.audio_sizes = {4000, 9, 9, 100, 9, 50, 70};
    std::vector<std::pair<std::string, std::string>> lines;
    auto d = Decoder::from_header(smk_test::header(l), [&](std::string_view target, std::string_view text) {
        lines.emplace_back(target, text);
    });
    ASSERT_TRUE(d) << d.error().display();
    const auto info = d->audio_info();
    EXPECT_EQ(info.present, 0b0101001);
    EXPECT_EQ(info.rate, (std::array<std::uint32_t, 7>{22050, 0, 0, 11025, 0, 44100, 0}));
    EXPECT_EQ(info.channels, (std::array<std::uint8_t, 7>{2, 0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(info.bits, (std::array<std::uint8_t, 7>{16, 0, 0, 8, 0, 16, 0}));
    EXPECT_EQ(d->track(0).compression, smk::Compression::Dpcm);
    EXPECT_EQ(d->track(3).compression, smk::Compression::Raw);
    EXPECT_EQ(d->track(5).compression, smk::Compression::Bink);
    EXPECT_EQ(d->track(0).buffer.size(), 4000u);
    EXPECT_TRUE(d->track(1).buffer.empty());
    EXPECT_TRUE(d->track(6).buffer.empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, "smk::smk");
    EXPECT_EQ(lines[0].second, "audio track 5 uses Bink compression (unsupported)");
    EXPECT_TRUE(d->audio_data(7).empty());
}

namespace {

// Decodes every packet of an encoded movie and checks each frame against what was encoded.
void expect_round_trip(const SmackerMovie& movie) {
    const ByteVec bytes = write_smacker_movie(movie);
    const ByteVec head = header_part(bytes);
    auto d = Decoder::from_header(head);
    ASSERT_TRUE(d) << d.error().display();
    for (std::size_t k = 0; k < 7; ++k) d->set_track_enabled(k, true);
    std::size_t at = head.size();
    std::array<std::uint8_t, 768> palette6{};
    for (std::size_t f = 0; f < movie.frames.size(); ++f) {
        const std::uint32_t size = d->packet_size(std::uint32_t(f));
        auto status = d->decode_packet(std::span(bytes).subspan(at, size));
        at += size;
        ASSERT_TRUE(status) << "frame " << f << ": " << status.error().display();
        EXPECT_EQ(*status, f + 1 == movie.frames.size() ? smk::FrameStatus::Last : smk::FrameStatus::More);
        const auto& frame = movie.frames[f];
        EXPECT_TRUE(std::equal(frame.image.begin(), frame.image.end(), d->image().begin())) << "frame " << f;
        if (frame.palette) palette6 = *frame.palette;
        EXPECT_EQ(d->palette(), widen_smacker_palette(palette6)) << "frame " << f;
        for (std::size_t k = 0; k < 7; ++k) {
            const auto got = d->audio_data(k);
            const ByteVec want = frame.audio[k] ? *frame.audio[k] : ByteVec{};
            EXPECT_EQ(ByteVec(got.begin(), got.end()), want) << "frame " << f << " track " << k;
        }
    }
    EXPECT_EQ(at, bytes.size());
}

}  // namespace

TEST(SmkDecoder, EncodedMoviesDecodeToTheirFrames) {
    std::array<SmackerTrack, 7> tracks{};
    tracks[0] = {.present = true, .dpcm = true, .stereo = true, .sixteen_bit = true};
    tracks[2] = {.present = true, .dpcm = true};
    tracks[3] = {.present = true, .dpcm = false, .stereo = true, .sixteen_bit = true};
    tracks[5] = {.present = true, .dpcm = true, .sixteen_bit = true};
    tracks[6] = {.present = true, .dpcm = true, .stereo = true};
    for (char version : {'2', '4'}) {
        for (bool cache : {false, true}) {
            SCOPED_TRACE(std::string("version ") + version + (cache ? ", cache leaves" : ""));
            SmackerMovie sample = smacker_sample_movie(version, 48, 32, 10, tracks, 11);
            sample.cache_leaves = cache;
            expect_round_trip(sample);
            SmackerMovie ladder = smacker_run_ladder_movie(version);
            ladder.cache_leaves = cache;
            expect_round_trip(ladder);
        }
    }
}

TEST(SmkDecoder, RingFrameIsOneMorePacket) {
    SmackerMovie movie = smacker_sample_movie('4', 16, 16, 11);
    movie.flags = 1;
    const ByteVec bytes = write_smacker_movie(movie);
    auto d = Decoder::from_header(header_part(bytes));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->frame_count(), 10u);
    EXPECT_TRUE(d->has_ring_frame());
    EXPECT_EQ(d->packet_count(), 11u);
    expect_round_trip(movie);
}

TEST(SmkDecoder, PacketOrderAndLength) {
    Layout l;
    l.frames = 2;
    l.size_words = {4099, 11};  // flag bits: 4096 and 8 bytes
    auto d = Decoder::from_header(smk_test::header(l));
    ASSERT_TRUE(d) << d.error().display();
    EXPECT_EQ(d->packet_size(0), 4096u);
    const ByteVec big(4099, 0);
    EXPECT_EQ(d->decode_packet(std::span(big).first(4095)).error().display(), "invalid data: incorrect packet length");
    EXPECT_EQ(d->next_packet(), 0u);  // not consumed
    EXPECT_EQ(d->decode_packet(big).error().display(), "invalid data: incorrect packet length");
    EXPECT_EQ(d->decode_packet(std::span(big).first(4096)).value(), smk::FrameStatus::More);
    EXPECT_EQ(d->current_frame(), 0u);
    EXPECT_EQ(d->decode_packet(std::span(big).first(8)).value(), smk::FrameStatus::Last);
    EXPECT_EQ(d->current_frame(), 1u);
    EXPECT_EQ(d->decode_packet(std::span(big).first(8)).error().display(), "invalid data: packet after end of stream");
    EXPECT_EQ(d->decode_packet({}).error().display(), "invalid data: packet after end of stream");
}

TEST(SmkDecoder, EmptyPacketChangesNothing) {
    std::array<SmackerTrack, 7> tracks{};
    tracks[0] = {.present = true};
    SmackerMovie movie = smacker_sample_movie('4', 16, 16, 1, tracks);
    const ByteVec bytes = write_smacker_movie(movie);
    ByteVec head = header_part(bytes);
    // A second frame entry of size 0 with every chunk flag set.
    ByteBuilder b;
    b.raw(std::span(head).first(104));
    b.put_u32le(12, 2);
    b.u32le(kelva_base::load_u32le(&head[104])).u32le(0).u8(head[108]).u8(0xFF);
    b.raw(std::span(head).subspan(109));
    auto d = Decoder::from_header(b.bytes);
    ASSERT_TRUE(d) << d.error().display();
    d->set_track_enabled(0, true);
    ASSERT_TRUE(d->decode_packet(std::span(bytes).subspan(head.size())));
    const ByteVec image(d->image().begin(), d->image().end());
    const auto palette = d->palette();
    EXPECT_FALSE(d->audio_data(0).empty());
    ASSERT_TRUE(d->decode_packet({}));
    EXPECT_EQ(ByteVec(d->image().begin(), d->image().end()), image);
    EXPECT_EQ(d->palette(), palette);
    EXPECT_TRUE(d->audio_data(0).empty());
}

TEST(SmkDecoder, FrameChunks) {
    // Track 0 raw with a 300-byte buffer, track 1 raw; the trees are empty, so the
    // video chunk paints zeros without reading a bit.
    struct Case {
        const char* name;
        std::uint8_t type;
        ByteVec packet;
        bool video;
        const char* text;
        std::uint32_t track0, track1;
    };
    ByteBuilder zero_palette;  // size byte 0: the audio length word starts at byte 0
    zero_palette.u32le(256).zeros(252).u32le(0);
    ByteBuilder skipped;  // a length word of 4 is skipped; the second chunk has 4 bytes
    skipped.u32le(4).u32le(8).raw({1, 2, 3, 4});
    ByteBuilder missing;
    missing.u32le(4);
    ByteBuilder past;
    past.u32le(9).raw({1, 2, 3, 4});
    ByteBuilder palette_then_audio;
    palette_then_audio.raw({2, 0x80 | 127, 0x80 | 127, 0}).raw({0, 0, 0, 0}).u32le(6).raw({7, 7, 0, 0});
    const Case cases[] = {
        {"palette past the packet", 0x01, {3, 0, 0, 0, 0, 0, 0, 0}, true, "invalid data: palette size exceeds chunk", 0,
         0},
        {"palette size 0", 0x03, zero_palette.bytes, true, "ok", 252, 0},
        {"length 4 skipped", 0x06, skipped.bytes, true, "ok", 0, 4},
        {"no room for a length", 0x06, missing.bytes, true, "invalid data: no data for audio record", 0, 0},
        {"chunk past the packet", 0x02, past.bytes, true, "invalid data: audio size exceeds chunk", 0, 0},
        {"palette, then audio", 0x03, palette_then_audio.bytes, true, "ok", 2, 0},
        {"palette failure", 0x01, {1, 0, 0, 0}, true, "invalid data: palette incomplete", 0, 0},
        {"palette skipped without video", 0x03, {1, 0, 0, 0, 6, 0, 0, 0, 9, 9, 0, 0}, false, "ok", 2, 0},
    };
    for (const auto& c : cases) {
        Layout l;
        l.audio_rates[0] = smk_test::track_word(22050, false, false, false);
        l.audio_rates[1] = smk_test::track_word(22050, false, false, false);
        l.audio_sizes[0] = 300;
        l.audio_sizes[1] = 300;
        l.size_words = {std::uint32_t(c.packet.size())};
        l.types = {c.type};
        auto d = Decoder::from_header(smk_test::header(l));
        ASSERT_TRUE(d) << d.error().display();
        d->set_track_enabled(0, true);
        d->set_track_enabled(1, true);
        d->set_video_enabled(c.video);
        auto status = d->decode_packet(c.packet);
        EXPECT_EQ(status ? std::string("ok") : status.error().display(), c.text) << c.name;
        EXPECT_EQ(d->audio_data(0).size(), c.track0) << c.name;
        EXPECT_EQ(d->audio_data(1).size(), c.track1) << c.name;
        EXPECT_EQ(d->next_packet(), 1u) << c.name;  // consumed, failed or not
    }
}

TEST(SmkDecoder, DisabledTrackIsSkippedWholeAndBinkRefused) {
    Layout l;
    l.frames = 2;
    l.audio_rates[0] = smk_test::track_word(22050, false, false, false);
    l.audio_rates[1] = smk_test::track_word(22050, false, false, true) | (1u << 27);
    l.audio_sizes = {64, 64};
    ByteBuilder p;
    p.u32le(12).raw({1, 2, 3, 4, 5, 6, 7, 8});
    l.size_words = {12, 12};
    l.types = {0x02, 0x04};
    auto d = Decoder::from_header(smk_test::header(l));
    ASSERT_TRUE(d);
    d->set_track_enabled(1, true);
    ASSERT_TRUE(d->decode_packet(p.bytes));
    EXPECT_TRUE(d->audio_data(0).empty());
    auto bink = d->decode_packet(p.bytes);
    ASSERT_FALSE(bink);
    EXPECT_EQ(bink.error().display(), "invalid data: Bink audio compression is unsupported");
}
