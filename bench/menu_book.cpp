// The menu book export on an install with 40 texture banks (16 pages slots and
// 24 model banks, 16 images of 64 x 64 each), read from disk into a cache
// folder. Targets: a run that finds the book up to date takes under 100 ms,
// and stays within 4x the bare cost of reading the install's files, since
// it only indexes, reads and hashes its inputs (and the sound bank's).
#include <benchmark/benchmark.h>

#include <fmt/core.h>

#include <filesystem>
#include <fstream>

#include "assets/startup/menu_export.hpp"
#include "fixtures/artwork_install.hpp"
#include "fixtures/menu_ini_writer.hpp"
#include "fixtures/tools.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kelva_fixtures;

std::string text_of(const ByteVec& v) { return std::string(v.begin(), v.end()); }

struct RealisticInstall {
    TempDir dir;
    fs::path install = dir / "game";
    fs::path cache = dir / "cache";

    RealisticInstall() {
        InstallFiles files = artwork_install_files();
        std::vector<std::uint16_t> model_banks;
        for (std::uint16_t b = 116; b < 140; ++b) model_banks.push_back(b);
        SectionedIni menu_ini = menu_ini_sample();
        for (std::uint32_t page = 0; page < 8; ++page) {
            set_page_slot(menu_ini, page, 0, 100 + page, 0);
            set_page_slot(menu_ini, page, 1, 108 + page, 1);
        }
        for (auto& [path, bytes] : files) {
            if (path == "fxart/MENU.ROB") bytes = text_of(menu_rob("SCROLL", "", model_banks));
            if (path == "MENU.INI") bytes = menu_ini.text();
        }
        for (std::uint16_t b = 100; b < 140; ++b)
            files.emplace_back(fmt::format("fxart/TEXQVB.{:03}", b), text_of(texture_bank(16, 64, 64)));
        for (const auto& [path, bytes] : files) write_file(install / path, bytes);
    }
};

void BM_ReadInstallFiles(benchmark::State& state) {
    RealisticInstall setup;
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& entry : fs::recursive_directory_iterator(setup.install)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            total += bytes.size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadInstallFiles)->Unit(benchmark::kMillisecond);

void BM_MenuBookFullRun(benchmark::State& state) {
    RealisticInstall setup;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(setup.cache);
        state.ResumeTiming();
        if (!kelva_assets::startup::export_menu(setup.install, setup.cache)) state.SkipWithError("the export failed");
    }
}
BENCHMARK(BM_MenuBookFullRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MenuBookUpToDate(benchmark::State& state) {
    RealisticInstall setup;
    if (!kelva_assets::startup::export_menu(setup.install, setup.cache)) state.SkipWithError("the export failed");
    const auto stamp = fs::last_write_time(setup.cache / "menu" / "book.menu");
    for (auto _ : state)
        if (!kelva_assets::startup::export_menu(setup.install, setup.cache)) state.SkipWithError("the export failed");
    if (fs::last_write_time(setup.cache / "menu" / "book.menu") != stamp) state.SkipWithError("the book was rewritten");
}
BENCHMARK(BM_MenuBookUpToDate)->Unit(benchmark::kMillisecond);

}  // namespace
