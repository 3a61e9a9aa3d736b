// labels: media tool
// ffmpeg decodes our encoder's movies to the same indices, palettes and samples as our decoder.
#include <gtest/gtest.h>

#include "fixtures/smacker_writer.hpp"
#include "fixtures/tools.hpp"
#include "media/packets.hpp"

using namespace kelva_fixtures;

namespace {

struct Decoded {
    std::vector<ByteVec> images;
    std::vector<smk::Palette> palettes;
    std::array<ByteVec, 7> audio;
};

Decoded decode_all(const ByteVec& movie) {
    Decoded out;
    auto stream = kelva_media::packets::PacketStream::open(std::make_unique<kelva_media::MemorySource>(movie), 0xFF);
    EXPECT_TRUE(stream) << (stream ? "" : stream.error().chained());
    if (!stream) return out;
    for (;;) {
        auto more = stream->next_packet();
        EXPECT_TRUE(more) << (more ? "" : more.error().chained());
        if (!more || !*more) break;
        const auto& d = stream->decoder();
        out.images.emplace_back(d.image().begin(), d.image().end());
        out.palettes.push_back(d.palette());
        for (std::size_t k = 0; k < 7; ++k) {
            auto a = d.audio_data(k);
            out.audio[k].insert(out.audio[k].end(), a.begin(), a.end());
        }
    }
    return out;
}

std::string run_ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"ffmpeg", "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = run_command(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

void expect_video_agrees(const std::filesystem::path& file, const Decoded& ours, std::uint32_t w, std::uint32_t h) {
    const std::string raw = run_ffmpeg({"-i", file.string(), "-map", "0:v:0", "-fps_mode", "passthrough", "-f",
                                        "rawvideo", "-pix_fmt", "pal8", "-"});
    const std::size_t frame_bytes = std::size_t(w) * h + 1024;
    ASSERT_EQ(raw.size(), frame_bytes * ours.images.size());
    for (std::size_t f = 0; f < ours.images.size(); ++f) {
        const char* at = raw.data() + f * frame_bytes;
        EXPECT_TRUE(std::equal(ours.images[f].begin(), ours.images[f].end(), reinterpret_cast<const std::uint8_t*>(at)))
            << "indices of frame " << f;
        // pal8 carries the palette after the indices, one native-order 0xAARRGGBB word an entry.
        const auto* pal = reinterpret_cast<const std::uint8_t*>(at + std::size_t(w) * h);
        int mismatches = 0;
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint8_t rgb[3] = {pal[4 * i + 2], pal[4 * i + 1], pal[4 * i]};
            if (!std::equal(rgb, rgb + 3, &ours.palettes[f][3 * i])) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0) << "palette of frame " << f;
    }
}

void expect_track_agrees(const std::filesystem::path& file, const Decoded& ours, int stream, std::size_t track,
                         bool sixteen) {
    const std::string pcm = run_ffmpeg({"-i", file.string(), "-map", "0:a:" + std::to_string(stream), "-f",
                                        sixteen ? "s16le" : "u8", "-"});
    ASSERT_EQ(pcm.size(), ours.audio[track].size()) << "track " << track;
    EXPECT_TRUE(std::equal(ours.audio[track].begin(), ours.audio[track].end(),
                           reinterpret_cast<const std::uint8_t*>(pcm.data())))
        << "track " << track;
}

}  // namespace

TEST(SmkFfmpegAgrees, EveryBlockKindPaletteAndRunCode) {
    KELVA_REQUIRE_TOOL("ffmpeg");
    TempDir dir;
    for (char version : {'2', '4'}) {
        for (bool cache : {false, true}) {
            for (int which = 0; which < 2; ++which) {
                SmackerMovie movie = which == 0 ? smacker_sample_movie(version, 64, 48, 12, {}, 7)
                                                : smacker_run_ladder_movie(version);
                movie.cache_leaves = cache;
                SmackerBlockCounts counts;
                const ByteVec bytes = write_smacker_movie(movie, &counts);
                // The movies hold what they are meant to show.
                if (which == 0) {
                    for (int kind = 0; kind < (version == '4' ? 6 : 4); ++kind) EXPECT_GT(counts.kinds[kind], 0u);
                    EXPECT_EQ(counts.cache_hits > 0, cache);
                } else {
                    for (auto n : counts.run_codes) EXPECT_GT(n, 0u);
                }
                const auto file = dir / "m.smk";
                write_file(file, std::string(bytes.begin(), bytes.end()));
                const Decoded ours = decode_all(bytes);
                ASSERT_EQ(ours.images.size(), movie.frames.size());
                SCOPED_TRACE(std::string("version ") + version + (cache ? " cache" : "") + (which ? " ladder" : ""));
                expect_video_agrees(file, ours, movie.width, movie.height);
            }
        }
    }
}

TEST(SmkFfmpegAgrees, RawAndDpcmTracks) {
    KELVA_REQUIRE_TOOL("ffmpeg");
    TempDir dir;
    std::array<SmackerTrack, 7> tracks{};
    tracks[0] = {.present = true, .dpcm = true, .stereo = true, .sixteen_bit = true, .rate = 22050};
    tracks[1] = {.present = true, .dpcm = true, .stereo = false, .sixteen_bit = false, .rate = 11025};
    tracks[2] = {.present = true, .dpcm = false, .stereo = true, .sixteen_bit = false, .rate = 8000};
    tracks[4] = {.present = true, .dpcm = true, .stereo = false, .sixteen_bit = true, .rate = 44100};
    tracks[6] = {.present = true, .dpcm = true, .stereo = true, .sixteen_bit = false, .rate = 22050};
    const SmackerMovie movie = smacker_sample_movie('4', 32, 16, 9, tracks, 3);
    const ByteVec bytes = write_smacker_movie(movie);
    const auto file = dir / "a.smk";
    write_file(file, std::string(bytes.begin(), bytes.end()));
    const Decoded ours = decode_all(bytes);
    int stream = 0;
    for (std::size_t k = 0; k < 7; ++k) {
        if (!tracks[k].present) continue;
        expect_track_agrees(file, ours, stream++, k, tracks[k].sixteen_bit);
    }
    expect_video_agrees(file, ours, movie.width, movie.height);
}

TEST(SmkFfmpegAgrees, ProbeReadsSizeFramesAndRate) {
    KELVA_REQUIRE_TOOL("ffprobe");
    TempDir dir;
    struct Case {
        std::int32_t rate;
        double fps;
    };
    // (A rate word of 0 is left out: ffprobe reads it as a 90 kHz clock, we as 10 frames a second.)
    for (const Case c : {Case{66, 1000.0 / 66}, Case{-6667, 1e5 / 6667}}) {
        SmackerMovie movie = smacker_sample_movie('2', 48, 32, 5);
        movie.frame_rate = c.rate;
        const ByteVec bytes = write_smacker_movie(movie);
        const auto file = dir / "p.smk";
        write_file(file, std::string(bytes.begin(), bytes.end()));
        auto r = run_command({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=width,height,nb_read_frames,r_frame_rate", "-of", "default=nw=1", file.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("width=48\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("height=32\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("nb_read_frames=5\n"), std::string::npos) << r.out;
        const auto at = r.out.find("r_frame_rate=");
        ASSERT_NE(at, std::string::npos);
        const std::string rate = r.out.substr(at + 13, r.out.find('\n', at) - at - 13);
        const double num = std::stod(rate.substr(0, rate.find('/')));
        const double den = std::stod(rate.substr(rate.find('/') + 1));
        EXPECT_NEAR(num / den, c.fps, 1e-6) << rate;
    }
}
