// The scene of a realistic world from bytes in memory: 300 models of 500
// quads placed 1 000 times, 60 banks of 20 images, 256 x 256 terrain. Each
// stage is timed on its own; the whole run reports GLB bytes a second next to
// a plain copy of as many bytes (the baseline of the same run).
#include <benchmark/benchmark.h>

#include <cstring>

#include "fixtures/world_builder.hpp"
#include "formats/gltf/world_conversion.hpp"
#include "formats/import/col.hpp"

namespace {

using namespace olvex::gltf;

const kelva_fixtures::SyntheticWorld& world() {
    static const kelva_fixtures::SyntheticWorld w = kelva_fixtures::synthetic_world(
        {.models = 300, .faces_per_model = 500, .placements = 1000, .ropes = 20, .flats = 50, .banks = 60,
         .images_per_bank = 20, .image_side = 64, .rob_archives = 4});
    return w;
}

struct Inputs {
    olvex::import::col::ColPalette palette;
    std::map<std::uint16_t, std::span<const std::uint8_t>> banks;
    olvex::import::wld::WldFile terrain;
};
Inputs inputs() {
    const auto& w = world();
    Inputs in{*olvex::import::col::parse_col_palette(w.palette), {}, *olvex::import::wld::parse_wld(w.terrain)};
    for (const auto& [n, bytes] : w.banks) in.banks.emplace(n, bytes);
    return in;
}

std::vector<std::uint8_t> whole_scene(const Inputs& in, bool optimize_png) {
    const auto& w = world();
    auto loaded = olvex::import::kvx::positioning::load_kvx_with_placements(w.map, w.registry, "world");
    texture_cache::TextureCache cache(in.banks, in.palette);
    auto doc = convert_world_terrain(&in.terrain, kelva_fixtures::kTerrainBank, loaded->placements.models,
                                     {&cache, in.palette.flat(), optimize_png});
    return *write_glb(*doc);
}

void BM_Placement(benchmark::State& state) {
    const auto& w = world();
    for (auto _ : state) {
        auto loaded = olvex::import::kvx::positioning::load_kvx_with_placements(w.map, w.registry, "world");
        benchmark::DoNotOptimize(loaded->placements.models.size());
    }
}
BENCHMARK(BM_Placement)->Unit(benchmark::kMillisecond);

void BM_TextureCacheConstruction(benchmark::State& state) {
    const Inputs in = inputs();
    for (auto _ : state) {
        texture_cache::TextureCache cache(in.banks, in.palette);
        benchmark::DoNotOptimize(cache.loaded().size());
    }
}
BENCHMARK(BM_TextureCacheConstruction)->Unit(benchmark::kMillisecond);

void BM_ConversionAndContainer(benchmark::State& state) {
    const Inputs in = inputs();
    const auto& w = world();
    auto loaded = olvex::import::kvx::positioning::load_kvx_with_placements(w.map, w.registry, "world");
    std::size_t bytes = 0;
    for (auto _ : state) {
        texture_cache::TextureCache cache(in.banks, in.palette);
        auto doc = convert_world_terrain(&in.terrain, kelva_fixtures::kTerrainBank, loaded->placements.models,
                                         {&cache, in.palette.flat(), state.range(0) != 0});
        auto glb = write_glb(*doc);
        bytes = glb->size();
        benchmark::DoNotOptimize(glb->data());
    }
    state.SetBytesProcessed(std::int64_t(bytes) * state.iterations());
    state.counters["glb_bytes"] = double(bytes);
}
BENCHMARK(BM_ConversionAndContainer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WholeScene(benchmark::State& state) {
    const Inputs in = inputs();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto glb = whole_scene(in, false);
        bytes = glb.size();
        benchmark::DoNotOptimize(glb.data());
    }
    state.SetBytesProcessed(std::int64_t(bytes) * state.iterations());
}
BENCHMARK(BM_WholeScene)->Unit(benchmark::kMillisecond);

// Baseline: copying as many bytes as the scene file holds.
void BM_CopyBaseline(benchmark::State& state) {
    const std::size_t size = whole_scene(inputs(), false).size();
    std::vector<std::uint8_t> from(size, 7), to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(std::int64_t(size) * state.iterations());
}
BENCHMARK(BM_CopyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
