// The world geometry step of a realistic demo install (300 models, 60 banks)
// read from disk, against its floor in the same run: reading every install file
// and deflating every bank image's pixels at the export's PNG level, one thread.
// Target: the step takes at most twice the floor on this machine.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "assets/scene/world_export.hpp"
#include "assets/source/install_index.hpp"
#include "fixtures/demo_install.hpp"
#include "fixtures/tools.hpp"
#include "formats/gltf/texture_cache.hpp"
#include "formats/import/col.hpp"
#include "formats/import/qvb.hpp"

namespace {

const std::filesystem::path& install() {
    static kelva_fixtures::TempDir dir;
    static const std::filesystem::path root = [] {
        auto r = dir / "game";
        (void)kelva_fixtures::write_demo_install(r, {.realistic = true});
        return r;
    }();
    return root;
}

void BM_WorldGeometryStep(benchmark::State& state) {
    const kelva_assets::install::GameInstall game{install()};
    for (auto _ : state) {
        auto index = kelva_assets::source::index_install(game);
        auto geometry = kelva_assets::scene::export_world_geometry(*index, "1");
        if (!geometry) state.SkipWithError(geometry.error().chained().c_str());
        benchmark::DoNotOptimize(geometry->scene.size());
    }
}
BENCHMARK(BM_WorldGeometryStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor(benchmark::State& state) {
    const kelva_assets::install::GameInstall game{install()};
    for (auto _ : state) {
        auto index = kelva_assets::source::index_install(game);
        std::size_t bytes = 0;
        std::map<std::uint16_t, kelva_assets::source::ByteBuffer> banks;
        kelva_assets::source::ByteBuffer palette;
        for (const auto& entry : index->index()) {
            auto data = index->read(entry.name);
            bytes += data->size();
            if (entry.name.find("TEXQVB.") != std::string::npos) banks.emplace(std::uint16_t(banks.size()), *data);
            if (entry.name.ends_with(".COL")) palette = *data;
        }
        const auto col = olvex::import::col::parse_col_palette(palette);
        for (const auto& [n, bank] : banks) {
            auto images = olvex::import::qvb::parse_qvb(bank);
            if (!images) continue;
            for (const auto& image : *images) {
                std::vector<std::uint8_t> rgba(std::size_t(image.width) * image.height * 4, 255);
                for (std::size_t i = 0; i < rgba.size() / 4 && i < image.pixels.size(); ++i)
                    std::copy_n(&col->flat()[image.pixels[i] * 3], 3, &rgba[i * 4]);
                auto png = olvex::gltf::texture_cache::encode_rgba_png(image.width, image.height, rgba, false);
                bytes += png ? png->size() : 0;
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
