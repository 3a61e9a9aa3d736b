// The HUD and logbook export of a realistic install on disk: 401 sheet
// frames of 160 x 120 stored raw and a dialogue file with 12 MB of voice,
// about 20 MB of inputs. BM_HudUpToDate is the second run (fingerprint
// unchanged; the logbook, which has no fingerprint, is rebuilt and compared);
// BM_HudFullRun converts everything into an emptied cache. Baseline of the
// same run: reading every install file whole. Target: up to date in under
// 100 ms on this machine.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "assets/hud_export/hud_export.hpp"
#include "fixtures/hud_install.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/tools.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kelva_fixtures;

struct Install {
    TempDir dir;
    std::unique_ptr<InstallBuilder> builder;
    fs::path cache;
    std::uint64_t bytes = 0;

    Install() {
        const HudInstallShape shape{.frame_width = 160,
                                    .frame_height = 120,
                                    .powerup_frames = 20,
                                    .item_frames = 110,
                                    .selected_frames = 110,
                                    .cross_frames = 12,
                                    .extra_items = 100,
                                    .voice_bytes = 12u << 20,
                                    .packed = false};
        builder = std::make_unique<InstallBuilder>(dir.path() / "store");
        for (const auto& [name, data] : hud_install_files(shape)) {
            builder->file(name, data);
            bytes += data.size();
        }
        cache = dir.path() / "cache";
    }
};

Install& install() {
    static Install i;
    return i;
}

void BM_ReadEveryInstallFile(benchmark::State& state) {
    auto& in = install();
    std::vector<char> buffer;
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (const auto& e : fs::recursive_directory_iterator(in.builder->root())) {
            if (!e.is_regular_file()) continue;
            std::ifstream f(e.path(), std::ios::binary);
            buffer.assign(std::istreambuf_iterator<char>(f), {});
            total += buffer.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["input_MB"] = static_cast<double>(in.bytes) / 1e6;
}
BENCHMARK(BM_ReadEveryInstallFile)->Unit(benchmark::kMillisecond);

void BM_HudUpToDate(benchmark::State& state) {
    auto& in = install();
    if (!kelva_assets::export_hud_and_logbook(in.builder->root(), in.cache)) state.SkipWithError("the export failed");
    const auto stamp = fs::last_write_time(in.cache / "hud/source.txt");
    for (auto _ : state)
        if (!kelva_assets::export_hud_and_logbook(in.builder->root(), in.cache)) state.SkipWithError("the export failed");
    if (fs::last_write_time(in.cache / "hud/source.txt") != stamp) state.SkipWithError("the up-to-date run wrote");
}
BENCHMARK(BM_HudUpToDate)->Unit(benchmark::kMillisecond);

void BM_HudFullRun(benchmark::State& state) {
    auto& in = install();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(in.cache);
        state.ResumeTiming();
        if (!kelva_assets::export_hud_and_logbook(in.builder->root(), in.cache)) state.SkipWithError("the export failed");
    }
}
BENCHMARK(BM_HudFullRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
