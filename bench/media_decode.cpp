// Decoding speed of the media readers: LZHUF frames and a 640 × 480 GXA of 20 frames.
#include <benchmark/benchmark.h>

#include "fixtures/gxa_writer.hpp"
#include "fixtures/lzhuf_writer.hpp"
#include "formats/import/gxa.hpp"
#include "formats/import/lzhuf.hpp"

using namespace kelva_fixtures;

namespace {

// Interface-art-like content: flat areas, gradients and some noise.
ByteVec artwork(std::size_t width, std::size_t height, unsigned seed) {
    ByteVec v(width * height);
    std::uint32_t x = seed;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t c = 0; c < width; ++c) {
            x = x * 1103515245u + 12345u;
            std::uint8_t p = std::uint8_t((c / 40 + y / 30) % 16 + 16);
            if ((x >> 27) == 0) p = std::uint8_t(x >> 16);
            if (c > 200 && c < 440 && y > 100 && y < 380) p = 0;
            v[y * width + c] = p;
        }
    return v;
}

void BM_LzhufFrame(benchmark::State& state) {
    const ByteVec frame = artwork(640, 480, 7);
    const ByteVec packed = lzhuf_encode(frame);
    for (auto _ : state) {
        auto out = olvex::import::lzhuf::decompress(packed, frame.size());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * frame.size()));
    state.counters["packed_ratio"] = double(packed.size()) / double(frame.size());
}
BENCHMARK(BM_LzhufFrame)->Unit(benchmark::kMillisecond);

void BM_Gxa640x480x20(benchmark::State& state) {
    const auto compression = std::int16_t(state.range(0));
    ByteVec palette(768);
    for (std::size_t i = 0; i < 768; ++i) palette[i] = std::uint8_t(i % 64);
    std::vector<GxaFrameFields> frames;
    for (unsigned f = 0; f < 20; ++f) frames.push_back(gxa_packed_frame(640, 480, compression, artwork(640, 480, f + 1)));
    const ByteVec file = write_gxa_image("BENCH", palette, frames);
    for (auto _ : state) {
        auto image = olvex::import::gxa::parse_gxa(file);
        benchmark::DoNotOptimize(image);
    }
    // Throughput in decoded index bytes.
    state.SetBytesProcessed(std::int64_t(state.iterations() * 20 * 640 * 480));
    state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_Gxa640x480x20)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
