// The start-up art export: a full regeneration (the hold picture, 65 lit splash
// frames, 74 DOS frames, the fade-out and titles, 228 PNG pictures) against a
// run that finds its fingerprint unchanged. Target: the up-to-date run costs
// under 1/100 of a regeneration, since it only reads and hashes the inputs and
// checks that the pictures exist.
#include <benchmark/benchmark.h>

#include "assets/startup/startup_art.hpp"
#include "fixtures/startup_art.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"

namespace {

using kelva_fixtures::MemoryOutput;
using kelva_fixtures::MemorySource;

void BM_StartupRegeneration(benchmark::State& state) {
    const MemorySource source(startup_fixture::startup_files(true));
    for (auto _ : state) {
        MemoryOutput out;
        if (!kelva_assets::startup::export_startup_art(source, out)) state.SkipWithError("the export failed");
        benchmark::DoNotOptimize(out.files);
    }
}
BENCHMARK(BM_StartupRegeneration)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StartupUpToDate(benchmark::State& state) {
    const MemorySource source(startup_fixture::startup_files(true));
    MemoryOutput out;
    if (!kelva_assets::startup::export_startup_art(source, out)) state.SkipWithError("the export failed");
    for (auto _ : state) {
        out.written.clear();
        if (!kelva_assets::startup::export_startup_art(source, out)) state.SkipWithError("the export failed");
        if (!out.written.empty()) state.SkipWithError("the up-to-date run wrote pictures");
    }
}
BENCHMARK(BM_StartupUpToDate)->Unit(benchmark::kMillisecond);

}  // namespace
