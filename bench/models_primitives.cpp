// Converting 1 000 models of 2 000 faces each to glTF primitives on all cores.
#include <benchmark/benchmark.h>

#include <cmath>

#include "formats/gltf/primitives.hpp"

namespace {

using olvex::import::model3d::Face;
using olvex::import::model3d::FaceVertex;
using olvex::import::model3d::Model3d;
using olvex::import::model3d::SolidColor;
using olvex::import::model3d::TextureRef;

// A closed-ish grid mesh: 1 000 vertices, 2 000 faces (mostly triangles, some
// quads), eight textures and two solid colours, with per-corner normal indices.
Model3d synthetic_model(std::uint32_t seed) {
    Model3d m;
    const std::uint32_t vertices = 1000;
    for (std::uint32_t i = 0; i < vertices; ++i) {
        const float a = float(i) * 0.37f + float(seed);
        m.vertices.push_back({std::cos(a) * 400.0f, std::sin(a) * 400.0f, float(i % 50) * 8.0f});
        m.vertex_normals.push_back({std::cos(a), std::sin(a), 0.25f});
    }
    std::uint32_t corner = 0;
    for (std::uint32_t f = 0; f < 2000; ++f) {
        Face face;
        const std::uint32_t count = f % 10 == 0 ? 4 : 3;
        for (std::uint32_t k = 0; k < count; ++k) {
            face.corners.push_back(FaceVertex{(f * 7 + k * 13 + seed) % vertices, std::int32_t(k * 64), std::int32_t(f % 64)});
            m.normal_indices.push_back((f + k) % vertices);
            ++corner;
        }
        face.vertex_count = std::uint8_t(count);
        face.tex_hi = std::uint8_t(f % 4);
        if (f % 9 == 0) {
            face.texture_data = SolidColor{std::uint8_t(f % 2 ? 17 : 200)};
        } else {
            face.texture_data = TextureRef{std::uint16_t(f % 8), std::uint8_t(f % 3)};
        }
        m.faces.push_back(std::move(face));
        m.face_normals.push_back({0.0f, 0.0f, 1.0f});
    }
    m.header.radius = 400 * 256;
    m.header.num_frames = seed % 4 == 0 ? 2 : 1;
    return m;
}

void BM_BuildPrimitivesParallel(benchmark::State& state) {
    std::vector<olvex::gltf::NamedModel> models;
    models.reserve(1000);
    for (std::uint32_t i = 0; i < 1000; ++i) models.emplace_back("model" + std::to_string(i), synthetic_model(i));
    std::array<std::uint8_t, 768> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = std::uint8_t(i * 7);
    std::size_t vertices = 0;
    for (auto _ : state) {
        auto out = olvex::gltf::build_primitives_parallel(models, olvex::gltf::Palette(palette), true);
        benchmark::DoNotOptimize(out);
        state.PauseTiming();  // counting and freeing the result are not part of the conversion
        vertices = 0;
        for (const auto& [name, prims] : out)
            for (const auto& p : prims) vertices += p.positions.size();
        out = {};
        state.ResumeTiming();
    }
    state.counters["vertices"] = double(vertices);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BuildPrimitivesParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildPrimitivesOneModel(benchmark::State& state) {
    const Model3d model = synthetic_model(1);
    for (auto _ : state) benchmark::DoNotOptimize(olvex::gltf::build_model_primitives(model, std::nullopt, true));
}
BENCHMARK(BM_BuildPrimitivesOneModel)->Unit(benchmark::kMicrosecond);

}  // namespace
