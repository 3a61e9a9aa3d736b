// The splash reader on a hostile file: 64 data objects that declare the largest size but hold no
// page. Target: no slower than reading a real splash (the baseline of the same run), since only
// what the file holds is filled and searched.
#include <benchmark/benchmark.h>

#include "fixtures/splash_le_writer.hpp"
#include "formats/import/splash_le.hpp"

namespace {

using namespace kelva_fixtures;
namespace splash = olvex::import::glide_splash;

void BM_SplashReal(benchmark::State& state) {
    const ByteVec file = write_splash_executable(build_splash_image().bytes);
    for (auto _ : state) {
        auto r = splash::parse_glide_splash(file);
        if (!r) state.SkipWithError("the splash did not read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_SplashReal)->Unit(benchmark::kMicrosecond);

void BM_SplashDeclaringMoreThanItHolds(benchmark::State& state) {
    LeFields hostile;
    for (int i = 0; i < 64; ++i) {
        LeObject o{0x2, splash::kMaxDataObject, {}};
        o.first_page_override = 1;
        hostile.objects.push_back(o);
    }
    const ByteVec file = write_le_executable(hostile);
    for (auto _ : state) {
        auto r = splash::parse_glide_splash(file);
        if (r) state.SkipWithError("the hostile file read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_SplashDeclaringMoreThanItHolds)->Unit(benchmark::kMicrosecond);

}  // namespace
