// One-tick steps of 10,000 animation sequences (target: at most 2 ms a tick on
// this machine), against a baseline that only walks the same sequences'
// countdowns in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "world/animation/sequence.hpp"

namespace json = kelva_base::json;
namespace seq = kelva_world::animation::sequence;

namespace {

// A group of 12 frames with per-frame vectors, a sound and a loop back to the start.
json::Value group_record(int speed) {
    std::string commands;
    for (int f = 0; f < 12; ++f) {
        commands += R"({"opcode":6,"x":)" + std::to_string(f) + R"(,"y":1,"z":2},)";
        commands += R"({"opcode":0,"frame_reference":)" + std::to_string(100 + f) + "},";
    }
    commands += R"({"opcode":4,"sound_param":5,"volume_shift":1},{"opcode":2,"value":0})";
    auto v = json::parse(R"({"anim_type":0,"anim_id":)" + std::to_string(speed) + R"(,"commands":[)" + commands + "]}");
    return std::move(v).value();
}

std::vector<seq::AnimationSequence> sequences() {
    std::vector<seq::AnimationSequence> all;
    for (int i = 0; i < 10000; ++i) all.push_back(std::move(seq::decode("bench", group_record(1 + i % 4), 0, 0)).value());
    return all;
}

void BM_StepTenThousandSequences(benchmark::State& state) {
    auto all = sequences();
    std::vector<std::uint8_t> counters(all.size());
    std::size_t cues = 0;
    const seq::AnimationSoundDispatch callback = [&](const seq::AnimationSoundRequest&) -> kelva_base::Result<std::uint8_t> {
        ++cues;
        return std::uint8_t{0};
    };
    for (auto _ : state) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            auto r = seq::step(all[i], 1, false, &callback, counters[i], false);
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["cues"] = static_cast<double>(cues);
}
BENCHMARK(BM_StepTenThousandSequences)->Unit(benchmark::kMillisecond);

void BM_CountdownBaseline(benchmark::State& state) {
    auto all = sequences();
    for (auto _ : state) {
        for (auto& s : all) {
            s.countdown = static_cast<std::uint8_t>(s.countdown == 0 ? s.speed : s.countdown - 1);
            benchmark::DoNotOptimize(s.countdown);
        }
    }
}
BENCHMARK(BM_CountdownBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
