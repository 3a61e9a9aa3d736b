// The cache documents of a world's scripts and animations: reading and checking a
// scripts document of about 20 MB (160 actors of 2,300 steps), and reading an
// animations document of about 50 MB of float frames; each against the reader's
// bare syntax scan of the same text.
#include <benchmark/benchmark.h>

#include <string>

#include "assets/animation/animations.hpp"
#include "assets/script/scripts_document.hpp"

namespace json = kelva_base::json;
namespace script = kelva_assets::script;
namespace anim = kelva_assets::animation;

namespace {

const std::string& scripts_text() {
    static const std::string text = [] {
        script::Scripts s;
        s.world = 1;
        s.clock = {12, 10, 30, true, false};
        s.dialogue = {{10, 20}, 300, 16, 150, 1, true, false, 900, "SPEECH.YKD"};
        s.actor_pool_capacity = 64;
        s.definition.functions = {kelva_vrel::Function{}};
        for (int a = 0; a < 160; ++a) {
            script::Actor actor;
            actor.instances = 4;
            actor.program.version = 4;
            actor.program.variables = {1, 2, 3};
            actor.instance_variables.assign(4, {1, 2, 3});
            for (std::uint32_t i = 0; i < 2300; ++i)
                actor.program.steps[i * 3] =
                    kelva_vrel::Step{i * 3 + 3, i % 2 ? kelva_vrel::Operation{kelva_vrel::op::Yield{}}
                                                      : kelva_vrel::Operation{kelva_vrel::op::Goto{i * 3 + 3}}};
            actor.program.steps[2300 * 3] = kelva_vrel::Step{2300 * 3 + 1, kelva_vrel::op::Return{}};
            s.actors["ACTOR" + std::to_string(a)] = std::move(actor);
        }
        s.content_id = *script::content_identity(s);
        return script::scripts_text(s);
    }();
    return text;
}

const std::string& animations_text() {
    static const std::string text = [] {
        anim::Animations a;
        a.world = 1;
        a.metadata = *json::parse(R"({"actors":[]})");
        for (int m = 0; m < 120; ++m) {
            anim::AnimationModel model;
            model.encoding = "animated_i16_absolute";
            for (int v = 0; v < 300; ++v)
                model.base_positions.push_back({v * 0.37f - 20.5f, v * 1.013f, -v * 0.251f});
            for (int f = 0; f < 50; ++f) {
                auto frame = model.base_positions;
                for (auto& p : frame) p[1] += static_cast<float>(f) * 0.173f;
                model.positions.push_back(std::move(frame));
                model.normals.emplace_back();
            }
            a.models["MODEL" + std::to_string(m)] = std::move(model);
        }
        return anim::animations_text(a);
    }();
    return text;
}

void scan(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        json::Reader r(text);
        if (!r.skip_value() || !r.finish()) state.SkipWithError("scan failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ReadAndCheckScripts(benchmark::State& state) {
    const auto& text = scripts_text();
    for (auto _ : state) {
        auto doc = script::scripts_from_bytes(text);
        if (!doc || !script::validate_system_settings(*doc).ok()) state.SkipWithError("document refused");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadAndCheckScripts)->Unit(benchmark::kMillisecond);

void BM_ScanScripts(benchmark::State& state) { scan(state, scripts_text()); }
BENCHMARK(BM_ScanScripts)->Unit(benchmark::kMillisecond);

void BM_ReadAnimations(benchmark::State& state) {
    const auto& text = animations_text();
    for (auto _ : state) {
        auto doc = anim::animations_from_bytes(text);
        if (!doc) state.SkipWithError("document refused");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadAnimations)->Unit(benchmark::kMillisecond);

void BM_ScanAnimations(benchmark::State& state) { scan(state, animations_text()); }
BENCHMARK(BM_ScanAnimations)->Unit(benchmark::kMillisecond);

}  // namespace
