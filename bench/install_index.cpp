// Indexing an install of 5 000 files in 50 folders against a bare walk that
// reads each entry's metadata once (warm cache). Target: ratio <= 3.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "assets/source/install_index.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/tools.hpp"

namespace {

namespace fs = std::filesystem;

struct Install {
    kelva_fixtures::TempDir tmp;
    kelva_fixtures::InstallBuilder builder{tmp.path()};
    Install() {
        for (int folder = 0; folder < 50; ++folder)
            for (int file = 0; file < 100; ++file)
                builder.file("f" + std::to_string(folder) + "/FILE" + std::to_string(file) + ".DAT", "x");
    }
};

const Install& install() {
    static const Install i;
    return i;
}

std::uint64_t bare_walk(const fs::path& root) {
    std::uint64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

double seconds_of(auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BareWalk(benchmark::State& state) {
    const fs::path root = install().builder.root();
    for (auto _ : state) benchmark::DoNotOptimize(bare_walk(root));
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

void BM_IndexInstall(benchmark::State& state) {
    const kelva_assets::install::GameInstall game{install().builder.root()};
    double walk = 0, index = 0;
    for (auto _ : state) {
        walk += seconds_of([&] { benchmark::DoNotOptimize(bare_walk(game.root)); });
        const double once = seconds_of([&] {
            auto r = kelva_assets::source::index_install(game);
            benchmark::DoNotOptimize(r.ok());
        });
        index += once;
        state.SetIterationTime(once);
    }
    state.counters["ratio_to_bare_walk"] = index / walk;
}
BENCHMARK(BM_IndexInstall)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
