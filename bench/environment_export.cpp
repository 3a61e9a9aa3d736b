// The Environment and Player inputs steps on a realistic synthetic world: 300
// models, 1,000 statics, a 256 x 256 terrain with water and 20 effect images.
// Baseline of the same run: reading every file of the install once through the
// same source. Target: both steps together stay under 0.3 s here.
#include <benchmark/benchmark.h>

#include <fmt/core.h>

#include "assets/environment/step.hpp"
#include "assets/player_export/player_inputs.hpp"
#include "fixtures/environment_world.hpp"
#include "fixtures/item_ini_writer.hpp"
#include "fixtures/memory_output.hpp"

namespace {

namespace fx = kelva_fixtures;

struct Bench {
    fx::EnvironmentWorld world{fx::WorldShape{.models = 300, .placements = 2000, .ropes = 4, .flats = 20}};
    fx::MemorySource source;
    kelva_vrel::Program flats;
    kelva_assets::environment::EnvironmentInputs inputs;
    kelva_assets::player_export::PlayerInputs player;
    Bench() {
        // What the Player inputs step reads besides the environment's files.
        world.system.set("system", "sphere_object_scale", "256");
        world.world_keys["world_palette"] = "TOWN.COL";
        world.files["COMBAT.INI"] = fx::combat_ini_sample().set("misc", "kelva_defend_interval", "9").text();
        world.files["KEYS.INI"] = fx::keys_ini_sample().text();
        auto archive = world.geometry.registry.entries.at("PACK0");
        archive.name = "TOWN";
        world.geometry.registry.entries["TOWN"] = archive;
        // Fifteen script-named images of bank 20 on top of the five built-in ones.
        std::vector<fx::BankImage> images;
        for (std::uint16_t i = 0; i < 15; ++i) images.push_back(fx::pattern_image(i, 32, 32, 1, 1, 4));
        const auto bank = fx::texture_bank(images);
        world.files["fxart/TEXQVB.020"] = std::string(bank.begin(), bank.end());
        source = world.source();
        for (std::uint32_t i = 0; i < 15; ++i) {
            kelva_vrel::Call call;
            call.function = kelva_vrel::FunctionId{76};
            kelva_vrel::Value key;
            key.value = static_cast<std::int32_t>(20 * 128 + i);
            call.arguments = {key};
            flats.steps[i].operation = kelva_vrel::op::CallOp{call};
        }
        inputs = world.inputs();
        inputs.script_programs = std::vector<const kelva_vrel::Program*>{&flats};
        player = {3, &world.map, &world.terrain, &world.geometry.registry, {{"KELVA", 2.0f}}};
    }
};

const Bench& bench() {
    static const Bench b;
    return b;
}

void BM_ReadInstallFiles(benchmark::State& state) {
    const auto& b = bench();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& entry : b.source.index()) bytes += b.source.read(entry.name)->size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadInstallFiles)->Unit(benchmark::kMillisecond);

void BM_EnvironmentStep(benchmark::State& state) {
    const auto& b = bench();
    for (auto _ : state) {
        fx::MemoryOutput out;
        auto done = kelva_assets::environment::export_environment(b.source, b.inputs, "TOWN", out);
        if (!done) state.SkipWithError(done.error().message().c_str());
        benchmark::DoNotOptimize(out.files);
    }
}
BENCHMARK(BM_EnvironmentStep)->Unit(benchmark::kMillisecond);

void BM_PlayerInputsStep(benchmark::State& state) {
    const auto& b = bench();
    for (auto _ : state) {
        fx::MemoryOutput out;
        auto done = kelva_assets::player_export::export_player_inputs(b.source, b.player, "TOWN.glb", out);
        if (!done) state.SkipWithError(done.error().chained().c_str());
        benchmark::DoNotOptimize(out.files);
    }
}
BENCHMARK(BM_PlayerInputsStep)->Unit(benchmark::kMillisecond);

}  // namespace
