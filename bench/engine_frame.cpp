// One frame of an app with 300 systems over 10,000 entities, beside the same work written by hand.
//
// Every entity has a Position and one of ten kinds of data component (1,000 entities each). Each
// of the 300 systems (30 per kind) reads a resource, then reads the positions of one kind and
// writes its data through a query with change detection (300 x 1,000 entity visits a frame); the
// first system of each kind also writes a message. BM_HandWrittenFrame does the same work on plain
// arrays, one structure of arrays per kind: the same change-tick store per write, the same message
// queue. The target is BM_EngineFrame within twice BM_HandWrittenFrame.
#include "engine/ecs.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

using namespace kelva_engine;

namespace {

struct Position {
    float x = 0, y = 0;
};
template <int K>
struct Data {
    float value = 0;
};
struct Speed {
    float factor = 1.0f;
};
struct Tick {
    int n;
};

template <int K>
void step(Query<Mut<Data<K>>, const Position&> q, Res<Speed> speed) {
    const float f = speed->factor;
    q.each([f](Mut<Data<K>> d, const Position& p) { d->value += (p.x + p.y) * f; });
}

template <int K>
void step_and_tell(Query<Mut<Data<K>>, const Position&> q, Res<Speed> speed, MessageWriter<Tick> ticks) {
    step<K>(q, speed);
    ticks.write(Tick{K});
}

template <int K>
void add_kind(App& app, int systems) {
    for (int i = 0; i < systems; ++i) {
        std::string name = "bench::step<" + std::to_string(K) + ">#" + std::to_string(i);
        if (i == 0)
            app.add_systems(Update, system(name, &step_and_tell<K>));
        else
            app.add_systems(Update, system(name, &step<K>));
    }
}

template <int K>
void spawn_kind(World& w, int count) {
    for (int i = 0; i < count; ++i) w.spawn(Position{float(i), float(K)}, Data<K>{});
}

template <int... K>
void build(App& app, std::integer_sequence<int, K...>) {
    (spawn_kind<K>(app.world(), 1000), ...);
    (add_kind<K>(app, 30), ...);
}

void BM_EngineFrame(benchmark::State& state) {
    App app;
    app.insert_resource(Speed{0.5f});
    app.add_message<Tick>();
    build(app, std::make_integer_sequence<int, 10>{});
    app.update();  // builds the schedules and runs start-up
    for (auto _ : state) app.update();
    state.counters["systems"] = static_cast<double>(app.schedule(Update).system_count());
    state.counters["entities"] = static_cast<double>(app.world().entity_count());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

struct KindArrays {
    std::vector<float> x, y, value;
    std::vector<std::uint64_t> changed;
};

void BM_HandWrittenFrame(benchmark::State& state) {
    constexpr int kKinds = 10, kPerKind = 1000, kSystemsPerKind = 30;
    std::array<KindArrays, kKinds> kinds;
    for (int k = 0; k < kKinds; ++k) {
        auto& a = kinds[k];
        for (int i = 0; i < kPerKind; ++i) {
            a.x.push_back(float(i));
            a.y.push_back(float(k));
            a.value.push_back(0.0f);
            a.changed.push_back(0);
        }
    }
    const Speed speed{0.5f};
    Messages<Tick> messages;
    std::uint64_t tick = 1;
    for (auto _ : state) {
        messages.update();
        for (int k = 0; k < kKinds; ++k) {
            auto& a = kinds[k];
            for (int s = 0; s < kSystemsPerKind; ++s) {
                const std::uint64_t this_run = ++tick;
                const float f = speed.factor;
                for (int i = 0; i < kPerKind; ++i) {
                    a.value[i] += (a.x[i] + a.y[i]) * f;
                    a.changed[i] = this_run;
                }
                if (s == 0) messages.write(Tick{k});
            }
        }
        benchmark::DoNotOptimize(kinds);
        benchmark::ClobberMemory();
    }
    state.counters["systems"] = kKinds * kSystemsPerKind;
    state.counters["entities"] = kKinds * kPerKind;
}
BENCHMARK(BM_HandWrittenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
