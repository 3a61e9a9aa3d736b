// The sound bank export of a 400-effect, 40 MB bank, into an empty cache and
// into one that is already up to date. Baseline of the same run: reading the
// bank file and every cache file once. Target: the up-to-date run costs at
// most three times the baseline (and stays under 0.3 s), as it only compares.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "assets/sound/bank.hpp"
#include "assets/source/install_index.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/settings_ini_writer.hpp"
#include "fixtures/sfx_writer.hpp"
#include "fixtures/tools.hpp"

namespace {

namespace fs = std::filesystem;
using kelva_fixtures::TempDir;

constexpr std::size_t kEffects = 400;
constexpr std::size_t kEffectBytes = 100000;  // 40 MB in all

struct Bank {
    TempDir dir;
    fs::path root;
    kelva_assets::source::InstallIndex index;
    Bank() {
        kelva_fixtures::InstallBuilder install(dir.path());
        install.file("TOLV.EXE").folder("fxart").folder("maps");
        std::vector<kelva_fixtures::SfxEffectFields> effects;
        for (std::size_t n = 0; n < kEffects; ++n) {
            kelva_fixtures::ByteVec pcm(kEffectBytes);
            for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::uint8_t>(i * 7 + n);
            effects.push_back({.type_id = static_cast<std::uint32_t>(n % 4), .repetitions = static_cast<std::uint8_t>(n), .pcm = std::move(pcm)});
        }
        const auto sfx = kelva_fixtures::write_sfx(kelva_fixtures::sfx_description("bench"), effects);
        install.file("sound/MAIN.SFX", std::string(sfx.begin(), sfx.end()))
            .file("SYSTEM.INI", "[system]\nvolume=200\n")
            .file("SURFACE.INI", kelva_fixtures::surface_ini_sample().text())
            .file("WORLD.INI", "[world]\nworld_map[1]=a.kvx\nworld_palette[1]=p.pal\n");
        root = install.root();
        index = kelva_assets::source::index_install({root}).value();
    }
    kelva_assets::source::CacheFolder cache(const fs::path& folder) const {
        return kelva_assets::source::CacheFolder::open({root}, folder).value();
    }
};

const Bank& bank() {
    static const Bank b;
    return b;
}

void export_into(benchmark::State& state, kelva_assets::source::CacheFolder& cache) {
    auto done = kelva_assets::sound::write_sound_bank(bank().index, cache);
    if (!done) state.SkipWithError(done.error().message().c_str());
}

void BM_BaselineReadBankAndCache(benchmark::State& state) {
    TempDir out;
    auto cache = bank().cache(out.path());
    export_into(state, cache);
    for (auto _ : state) {
        std::size_t total = kelva_fixtures::read_file(bank().root / "sound" / "MAIN.SFX").size();
        for (const auto& e : fs::directory_iterator(out.path() / "sounds")) total += kelva_fixtures::read_file(e.path()).size();
        benchmark::DoNotOptimize(total);
    }
}

void BM_WriteSoundBankEmptyCache(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto out = std::make_unique<TempDir>();
        auto cache = bank().cache(out->path());
        state.ResumeTiming();
        export_into(state, cache);
        // Removing the cache is not the export's cost.
        state.PauseTiming();
        out.reset();
        state.ResumeTiming();
    }
}

void BM_WriteSoundBankUpToDate(benchmark::State& state) {
    TempDir out;
    auto cache = bank().cache(out.path());
    export_into(state, cache);
    for (auto _ : state) export_into(state, cache);
}

}  // namespace

BENCHMARK(BM_BaselineReadBankAndCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSoundBankEmptyCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSoundBankUpToDate)->Unit(benchmark::kMillisecond);
