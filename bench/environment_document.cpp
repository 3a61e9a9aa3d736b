// Typed reading of a 100 MB environment document (256 x 256 terrain, water and
// lighting grids, a 2048 x 1024 sky with its sun, 200 effect images), and its
// compact writing with the identity. Baseline of the same run: the untyped
// parse of the same text into a value tree. Target: typed reading at 300 MB/s
// or more on this machine, and not slower than the baseline.
#include <benchmark/benchmark.h>

#include "assets/environment/loader.hpp"
#include "assets/environment/records.hpp"

namespace {

namespace env = kelva_assets::environment;
namespace json = kelva_base::json;

std::vector<std::uint8_t> pattern(std::size_t count, std::uint32_t salt) {
    std::vector<std::uint8_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(i * 31 + salt);
    return out;
}

const std::string& document() {
    static const std::string text = [] {
        constexpr std::uint64_t side = 256;
        env::Environment e;
        e.clipping = {1.0f, 60000.0f};
        env::TerrainHeights heights{side, -3, {}};
        for (std::uint64_t i = 0; i < side * side; ++i) heights.heights.push_back(static_cast<float>(i % 977) * -1.37f);
        e.terrain_heights = heights;
        env::Water water{{2.5f, 3.0f, 4.0f}, side, {}};
        for (std::uint64_t i = 0; i < side * side; ++i) water.animated_vertices.push_back(i % 3 == 0);
        e.water = water;
        e.terrain_lighting = env::TerrainLighting{side, {0.25f, 0.25f, 0.25f}, {0.75f, 0.5f, 0.5f}, {0, 0, 1}};
        env::SkyImage sky;
        sky.width = 2048;
        sky.height = 1024;
        sky.rgba = pattern(2048 * 1024 * 4, 7);
        sky.sun = env::SunImage{{64, 64}, pattern(64 * 64, 3), {-16000.0f, 100.0f, 0.5f}, {300.0f, 300.0f}, {255, 240, 200}};
        e.sky = sky;
        env::Effects effects;
        effects.capacity = 64;
        for (std::uint16_t id = 0; id < 200; ++id)
            effects.images[static_cast<std::uint16_t>(id * 128 + 1)] =
                env::EffectImage{"FX" + std::to_string(id), {64, 64}, 256, 50, 1, 255, {pattern(64 * 64 * 4, id)}};
        for (int i = 0; i < 500; ++i)
            e.prelighting.instances["S" + std::to_string(i) + "_ROCK"] = {{i, -i, 7}, {65536, 0, 0, 0, 65536, 0, 0, 0, 65536}};
        e.object_lights.assign(200, env::LocalLight{{1, 2, 3}, 400, {255, -10, 0}});
        std::string out;
        e.effects = effects;
        while ((out = env::environment_json(e)).size() < 100'000'000) {
            auto& images = e.effects->images;
            for (auto& [id, image] : images) image.frames.push_back(pattern(64 * 64 * 4, id + image.frames.size()));
        }
        return out;
    }();
    return text;
}

void BM_EnvironmentTypedRead(benchmark::State& state) {
    const auto& text = document();
    for (auto _ : state) {
        auto doc = env::read_environment(text);
        if (!doc) state.SkipWithError(doc.error().message().c_str());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EnvironmentTypedRead)->Unit(benchmark::kMillisecond);

// The load function: reading and then the validator over every grid and image.
void BM_EnvironmentLoad(benchmark::State& state) {
    const auto& text = document();
    for (auto _ : state) {
        auto doc = env::EnvironmentLoader::load(text);
        if (!doc) state.SkipWithError(doc.error().message().c_str());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EnvironmentLoad)->Unit(benchmark::kMillisecond);

void BM_BaselineUntypedParse(benchmark::State& state) {
    const auto& text = document();
    for (auto _ : state) {
        auto value = json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BaselineUntypedParse)->Unit(benchmark::kMillisecond);

void BM_EnvironmentWriteWithIdentity(benchmark::State& state) {
    const auto doc = env::read_environment(document()).value();
    for (auto _ : state) {
        auto identity = env::environment_identity_hex(doc);
        benchmark::DoNotOptimize(identity);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_EnvironmentWriteWithIdentity)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
