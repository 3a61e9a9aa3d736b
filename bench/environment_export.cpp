// The Environment and Player inputs steps on a realistic synthetic world: 300
// models, 1,000 statics, a 256 x 256 terrain with water and 20 effect images.
// Baseline of the same run: reading every file of the install once through the
// same source. Target: both steps together stay under 0.3 s here. The Actor
// models step on the same world (300 actors, one per model, textures encoded
// afresh each time as one export does) is measured beside them; it has no target.
#include <benchmark/benchmark.h>

#include <fmt/core.h>

#include "assets/environment/step.hpp"
#include "assets/player_export/actor_model_files.hpp"
#include "assets/player_export/player_inputs.hpp"
#include "fixtures/environment_world.hpp"
#include "fixtures/item_ini_writer.hpp"
#include "fixtures/memory_output.hpp"
#include "formats/gltf/texture_cache.hpp"
#include "formats/import/col.hpp"
#include "formats/import/kvx/kvx_positioning.hpp"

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

// Every model of the world animates one actor; the first actor is the player.
struct ActorBench {
    const Bench& b = bench();
    olvex::import::kvx::positioning::LoadedMap loaded;
    olvex::import::col::ColPalette palette;
    kelva_base::json::Value metadata;
    ActorBench() {
        loaded = *olvex::import::kvx::positioning::load_kvx_with_placements(b.world.geometry.map,
                                                                             b.world.geometry.registry, "TOWN");
        palette = *olvex::import::col::parse_col_palette(b.world.geometry.palette);
        std::string actors;
        for (std::size_t i = 0; i < b.world.geometry.model_names.size(); ++i)
            actors += fmt::format(R"({}{{"script_name":"{}","raan_entries":[{{"file_path":"3dart\\{}.3d"}}]}})",
                                  i ? "," : "", i ? fmt::format("A{}", i) : "KELVA", b.world.geometry.model_names[i]);
        metadata = *kelva_base::json::parse(R"({"actors":[)" + actors + "]}");
    }
};

void BM_ActorModelsStep(benchmark::State& state) {
    static const ActorBench a;
    std::map<std::uint16_t, std::span<const std::uint8_t>> banks;
    for (const auto& [number, bytes] : a.b.world.geometry.banks) banks.emplace(number, bytes);
    std::size_t files = 0;
    for (auto _ : state) {
        olvex::gltf::texture_cache::TextureCache textures(banks, a.palette);
        kelva_assets::player_export::ActorModelInputs inputs;
        inputs.scene_models = &a.loaded.placements.models;
        inputs.registry = &a.b.world.geometry.registry;
        inputs.palette = &a.palette;
        inputs.textures = &textures;
        fx::MemoryOutput out;
        auto radii = kelva_assets::player_export::export_actor_model_files(a.metadata, inputs, "TOWN.glb", out);
        if (!radii) state.SkipWithError(radii.error().chained().c_str());
        files = out.files.size();
        benchmark::DoNotOptimize(out.files);
    }
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_ActorModelsStep)->Unit(benchmark::kMillisecond);

}  // namespace
