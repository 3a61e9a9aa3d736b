// Smacker decoding speed: a 640 × 480 version-4 movie at 15 frames a second with
// 16-bit stereo DPCM sound, decoded through the packet stream on one core.
// Target: at least 10× real time (150 frames a second); "realtime_ratio" reports it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "fixtures/smacker_writer.hpp"
#include "media/packets.hpp"

using namespace kelva_fixtures;

namespace {

constexpr std::size_t kFrames = 30;
constexpr double kMovieFps = 15.0;

ByteVec bench_movie(bool noisy) {
    std::array<SmackerTrack, 7> tracks{};
    tracks[0] = {.present = true, .dpcm = true, .stereo = true, .sixteen_bit = true, .rate = 22050};
    SmackerMovie movie = smacker_sample_movie('4', 640, 480, kFrames, tracks, 21);
    movie.frame_rate = -6667;  // 66.67 ms
    if (!noisy) {
        // Calmer pictures: most blocks keep last frame's pixels or are flat.
        ByteVec prev(640 * 480, 0);
        for (std::size_t f = 0; f < kFrames; ++f) {
            ByteVec& img = movie.frames[f].image;
            for (std::size_t i = 0; i < img.size(); ++i) {
                const std::size_t block = (i / 640 / 4) * 160 + (i % 640) / 4;
                if (f > 0 && block % 3 != f % 3) img[i] = prev[i];
                else if (block % 2) img[i] = std::uint8_t(block + f);
            }
            prev = img;
        }
    }
    const std::size_t samples = 22050 / 15;
    for (std::size_t f = 0; f < kFrames; ++f) {
        ByteVec pcm(samples * 4);
        for (std::size_t s = 0; s < samples; ++s) {
            const double t = double(f * samples + s) / 22050.0;
            const auto l = std::int16_t(9000 * std::sin(2 * M_PI * 440 * t));
            const auto r = std::int16_t(7000 * std::sin(2 * M_PI * 660 * t));
            pcm[4 * s] = std::uint8_t(l), pcm[4 * s + 1] = std::uint8_t(std::uint16_t(l) >> 8);
            pcm[4 * s + 2] = std::uint8_t(r), pcm[4 * s + 3] = std::uint8_t(std::uint16_t(r) >> 8);
        }
        movie.frames[f].audio[0] = pcm;
    }
    return write_smacker_movie(movie);
}

void BM_Smk640x480(benchmark::State& state) {
    const ByteVec file = bench_movie(state.range(0) != 0);
    std::size_t frames = 0;
    for (auto _ : state) {
        auto stream =
            kelva_media::packets::PacketStream::open(std::make_unique<kelva_media::MemorySource>(file), 0x81);
        if (!stream) {
            state.SkipWithError(stream.error().chained().c_str());
            return;
        }
        for (;;) {
            auto more = stream->next_packet();
            if (!more) {
                state.SkipWithError(more.error().chained().c_str());
                return;
            }
            if (!*more) break;
            ++frames;
            benchmark::DoNotOptimize(stream->decoder().image().data());
        }
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["realtime_ratio"] = benchmark::Counter(double(frames) / kMovieFps, benchmark::Counter::kIsRate);
    state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_Smk640x480)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
