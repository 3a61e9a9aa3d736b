// Exact transforms: actor_matrix_transform over 4,096 actor positions (target at
// least 10 M/s on this machine), against a baseline of the same matrix-vector
// product in plain double arithmetic measured in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "world/transform/orientation.hpp"
#include "world/transform/vector_transform.hpp"

using namespace kelva_world::transform;

namespace {

struct Inputs {
    std::vector<OrientationMatrix> matrices;
    std::vector<IntPoint> positions;
};

const Inputs& inputs() {
    static const Inputs all = [] {
        Inputs in;
        std::mt19937 rng(7);
        for (int i = 0; i < 4096; ++i) {
            in.matrices.push_back(rotation_matrix({static_cast<std::uint16_t>(rng()), static_cast<std::uint16_t>(rng()),
                                                   static_cast<std::uint16_t>(rng())}));
            in.positions.push_back({static_cast<std::int32_t>(rng() % 200000) - 100000,
                                    static_cast<std::int32_t>(rng() % 20000) - 10000,
                                    static_cast<std::int32_t>(rng() % 200000) - 100000});
        }
        return in;
    }();
    return all;
}

void BM_ActorMatrixTransform(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.positions.size(); ++i) {
            auto r = actor_matrix_transform(in.matrices[i], in.positions[i]);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.positions.size()));
}
BENCHMARK(BM_ActorMatrixTransform);

void BM_PlainDoubleBaseline(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.positions.size(); ++i) {
            const OrientationMatrix& m = in.matrices[i];
            const IntPoint& p = in.positions[i];
            IntPoint out;
            for (int a = 0; a < 3; ++a) {
                const MatrixRow& r = m.row(a);
                out[a] = static_cast<std::int32_t>(std::nearbyint(double(r.x) * p[0] + double(r.y) * p[1] + double(r.z) * p[2]));
            }
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.positions.size()));
}
BENCHMARK(BM_PlainDoubleBaseline);

void BM_RotationMatrix(benchmark::State& state) {
    std::uint16_t a = 0;
    for (auto _ : state) {
        auto m = rotation_matrix({a, static_cast<std::uint16_t>(a * 3), static_cast<std::uint16_t>(a * 7)});
        benchmark::DoNotOptimize(m);
        ++a;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RotationMatrix);

}  // namespace
