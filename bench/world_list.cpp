// The world list of a hostile install: 100 000 worlds over 1 000 map files, and a 63 MB WORLD.INI.
// Target: listing costs at most twice reading WORLD.INI alone (the baseline of the same run), as
// the maps folder is read once however many worlds name it.
#include <benchmark/benchmark.h>

#include "assets/scene/world_list.hpp"
#include "fixtures/tools.hpp"
#include "fixtures/world_ini_writer.hpp"

namespace {

using kelva_fixtures::TempDir;

struct Install {
    TempDir dir;
    Install(std::uint32_t worlds, std::uint32_t maps) {
        std::string text;
        for (std::uint32_t i = 0; i < worlds; ++i) {
            const std::string map = "maps\\MAP" + std::to_string(i % maps) + ".KVX";
            text += "world_map[" + std::to_string(i) + "]=" + map + "\nworld_palette[" + std::to_string(i) +
                    "]=PALETTE.COL\n";
        }
        std::vector<std::string> files;
        for (std::uint32_t m = 0; m < maps; ++m) files.push_back("map" + std::to_string(m) + ".kvx");
        kelva_fixtures::write_minimal_install(dir.path(), text, files);
    }
};

// 100 000 worlds on 1 000 maps (about 5 MB of WORLD.INI).
const Install& many_maps() {
    static const Install install(100000, 1000);
    return install;
}

// About 63 MB of WORLD.INI (under its 64 MiB cap): 940 000 worlds on 8 maps.
const Install& large_ini() {
    static const Install install(940000, 8);
    return install;
}

void read_ini(benchmark::State& state, const Install& install) {
    for (auto _ : state) {
        auto worlds = kelva_assets::scene::load_world_ini(install.dir.path());
        if (!worlds) state.SkipWithError(worlds.error().message().c_str());
        benchmark::DoNotOptimize(worlds);
    }
}

void list(benchmark::State& state, const Install& install) {
    for (auto _ : state) {
        auto names = kelva_assets::scene::list_worlds(install.dir.path());
        if (!names) state.SkipWithError(names.error().message().c_str());
        benchmark::DoNotOptimize(names);
    }
}

void BM_ManyMapsReadWorldIni(benchmark::State& state) { read_ini(state, many_maps()); }
void BM_ManyMapsListWorlds(benchmark::State& state) { list(state, many_maps()); }
void BM_LargeIniReadWorldIni(benchmark::State& state) { read_ini(state, large_ini()); }
void BM_LargeIniListWorlds(benchmark::State& state) { list(state, large_ini()); }

BENCHMARK(BM_ManyMapsReadWorldIni)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyMapsListWorlds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeIniReadWorldIni)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeIniListWorlds)->Unit(benchmark::kMillisecond);

}  // namespace
