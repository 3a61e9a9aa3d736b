// labels: world
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "world/transform/angle_table.hpp"
#include "world/transform/orientation.hpp"
#include "world/transform/vector_transform.hpp"

using namespace kelva_world::transform;

namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

constexpr std::uint32_t e1024 = 0x34222169;  // tiny positive sine just below pi
constexpr std::uint32_t e2048 = 0xB4A22169;  // tiny negative sine just below 2 pi
constexpr std::uint32_t one = 0x3F800000, minus_one = 0xBF800000, zero = 0, minus_zero = 0x80000000;

std::array<std::uint32_t, 9> matrix_bits(const OrientationMatrix& m) {
    return {bits(m.r0.x), bits(m.r0.y), bits(m.r0.z), bits(m.r1.x), bits(m.r1.y),
            bits(m.r1.z), bits(m.r2.x), bits(m.r2.y), bits(m.r2.z)};
}

OrientationMatrix rows(FloatPoint a, FloatPoint b, FloatPoint c) {
    return {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}};
}

}  // namespace

TEST(AngleTable, KnownEntries) {
    struct Case { std::size_t index; std::uint32_t want; };
    const Case cases[] = {{0, zero}, {512, one}, {1024, e1024}, {1536, minus_one}, {2048, e2048},
                          {2560, one}, {256, 0x3F3504F3}, {100, 0x3E9AA086}, {2559, 0x3F7FFFB1}};
    for (const auto& c : cases) EXPECT_EQ(bits(angle_table_value(c.index)), c.want) << c.index;
}

TEST(AngleTable, BuiltOnceUnderConcurrentFirstUse) {
    std::vector<std::thread> threads;
    std::vector<std::uint32_t> seen(8);
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] { seen[t] = bits(angle_table_value(1024)); });
    for (auto& t : threads) t.join();
    for (auto v : seen) EXPECT_EQ(v, e1024);
}

TEST(AngleTable, Lookups) {
    struct Case { std::uint32_t angle; std::uint32_t s, c; };
    const Case negated[] = {
        {0, zero, one}, {512, minus_one, e2048}, {1024, e1024, minus_one}, {0xFE00, one, e1024},
        {2048 + 512, minus_one, e2048}, {0xFFFF0200u, minus_one, e2048},
    };
    for (const auto& c : negated) {
        auto [s, co] = sin_cos_negated(c.angle);
        EXPECT_EQ(bits(s.to_f32()), c.s) << c.angle;
        EXPECT_EQ(bits(co.to_f32()), c.c) << c.angle;
    }
    auto [s, c] = sin_cos_direct(512 + 2048);
    EXPECT_EQ(bits(s.to_f32()), one);
    EXPECT_EQ(bits(c.to_f32()), e1024);
}

TEST(OrientationMatrix, QuarterTurnsCarrySignedZerosAndTinyEntries) {
    struct Case { AxisAngles angles; std::array<std::uint32_t, 9> want; };
    const Case cases[] = {
        {{512, 0, 0}, {one, minus_zero, zero, zero, e2048, one, zero, minus_one, e2048}},
        {{0, 512, 0}, {e2048, zero, minus_one, zero, one, minus_zero, one, zero, e2048}},
        {{0, 0, 512}, {e2048, one, zero, minus_one, e2048, zero, minus_zero, zero, one}},
        // Angle fields are reduced modulo 2048.
        {{512 + 2048, 0, 0}, {one, minus_zero, zero, zero, e2048, one, zero, minus_one, e2048}},
        {{0xFA00, 0, 0}, {one, minus_zero, zero, zero, e2048, one, zero, minus_one, e2048}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matrix_bits(rotation_matrix(c.angles)), c.want)
            << c.angles.x << " " << c.angles.y << " " << c.angles.z;
}

TEST(OrientationMatrix, AnglesZeroTurnSignedZeros) {
    OrientationMatrix m = rotation_matrix({512, 0, 0});
    rotate_matrix_by_angles(m, {0, 0, 0});
    EXPECT_EQ(matrix_bits(m), (std::array<std::uint32_t, 9>{one, zero, zero, zero, e2048, one, zero, minus_one, e2048}));

    OrientationMatrix z = rows({-0.0f, -0.0f, -0.0f}, {-0.0f, -0.0f, -0.0f}, {1.0f, 2.0f, 3.0f});
    rotate_matrix_by_angles(z, {0, 0, 0});
    EXPECT_EQ(bits(z.r0.x), zero);
    EXPECT_EQ(bits(z.r0.y), minus_zero);
    EXPECT_EQ(bits(z.r0.z), zero);
    EXPECT_EQ(z.r2.z, 3.0f);
}

TEST(OrientationMatrix, ClosedFormIsTheSignedTransposeOfSuccessiveRotation) {
    const AxisAngles a{100, 300, 700};
    const OrientationMatrix r = rotation_matrix(a);
    const OrientationMatrix c = closed_form_rotation_matrix(a);
    const std::array<float, 9> want = {r.r0.x, -r.r1.x, r.r2.x, -r.r0.y, r.r1.y, -r.r2.y, r.r0.z, -r.r1.z, r.r2.z};
    std::array<std::uint32_t, 9> want_bits{};
    for (std::size_t i = 0; i < 9; ++i) want_bits[i] = bits(want[i]);
    EXPECT_EQ(matrix_bits(c), want_bits);

    // The rounded closed form reads the direct index: r2.y is entry 100 itself.
    const OrientationMatrix rounded = closed_form_rotation_matrix_rounded(a);
    EXPECT_EQ(bits(rounded.r2.y), bits(angle_table_value(100)));
    EXPECT_EQ(bits(c.r2.y), bits(angle_table_value(2048 - 100)));
    // In exact arithmetic the rounded form is the closed form of the negated angles.
    const OrientationMatrix neg = closed_form_rotation_matrix({static_cast<std::uint16_t>(-100), static_cast<std::uint16_t>(-300),
                                                               static_cast<std::uint16_t>(-700)});
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_NEAR((&rounded.r0.x)[i], (&neg.r0.x)[i], 1e-6f) << i;
}

TEST(OrientationMatrix, RoundedProductsDifferInTheLastPlaces) {
    OrientationMatrix kept = OrientationMatrix::identity();
    OrientationMatrix rounded = OrientationMatrix::identity();
    rotate_matrix_by_angles(kept, {256, 256, 256});
    rotate_matrix_by_angles_rounded(rounded, {256, 256, 256});
    auto k = matrix_bits(kept), r = matrix_bits(rounded);
    auto ulps = [&](int i) { return std::abs(static_cast<std::int64_t>(k[i]) - static_cast<std::int64_t>(r[i])); };
    for (int i : {0, 2, 3, 4, 5, 6, 8}) EXPECT_EQ(ulps(i), 0) << i;
    EXPECT_EQ(ulps(1), 1);  // r0.y
    EXPECT_EQ(ulps(7), 3);  // r2.y
}

TEST(VectorTransform, MatrixTransforms) {
    const OrientationMatrix m = rows({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    EXPECT_EQ(*actor_matrix_transform(m, {1, 10, 100}), (IntPoint{321, 654, 987}));
    EXPECT_EQ(*actor_matrix_transform_transposed(m, {1, 10, 100}), (IntPoint{741, 852, 963}));
    const OrientationMatrix half = rows({0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f});
    EXPECT_EQ(*actor_matrix_transform(half, {1, 3, -5}), (IntPoint{0, 2, -2}));
    const OrientationMatrix id = OrientationMatrix::identity();
    EXPECT_EQ(*actor_matrix_transform(id, {16777217, 0, 0}), (IntPoint{16777216, 0, 0}));
    EXPECT_EQ(*actor_matrix_transform(id, {INT32_MIN, -2147483647, 2147483520}),
              (IntPoint{INT32_MIN, INT32_MIN, 2147483520}));
}

TEST(VectorTransform, Failures) {
    const OrientationMatrix id = OrientationMatrix::identity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { kelva_base::Error got; const char* want; };
    const Case cases[] = {
        {actor_matrix_transform(id, {2147483647, 0, 0}).error(),
         "actor matrix transform axis 0: position [2147483647, 0, 0] with row [1.0, 0.0, 0.0] cannot convert to i32"},
        {actor_matrix_transform(rows({1, 0, 0}, {0, nan, 0}, {0, 0, 1}), {1, 2, 3}).error(),
         "actor matrix transform axis 1: position [1, 2, 3] with row [0.0, NaN, 0.0] cannot convert to i32"},
        {actor_matrix_transform_transposed(rows({1, 0, 0}, {0, 1, 0}, {0, -0.5f, 1e10f}), {0, 0, 1}).error(),
         "actor matrix transform axis 2: position [0, 0, 1] with row [0.0, 0.0, 10000000000.0] cannot convert to i32"},
        {actor_stored_transform(id, {1, inf, 0}).error(), "actor stored transform: nonfinite position"},
        {actor_stored_transform(rows({1, 0, 0}, {0, 3e38f, 0}, {0, 0, 1}), {1, 10, 3}).error(),
         "actor stored transform axis 1: nonfinite result for [1.0, 10.0, 3.0]"},
        {actor_model_point(id, {nan, 0, 0}, {0, 0, 0}).error(), "actor stored transform: nonfinite position"},
        {actor_model_point(id, {0, 0, 0.5f}, {0, 0, 2147483647}).error(),
         "actor model point axis 2: vertex [0.0, 0.0, 0.5] at [0, 0, 2147483647] cannot convert to i32"},
        {offset_rotation({5, 2147483647}, 0).error(), "offset rotation axis 1: [5, 2147483647] cannot convert to i32"},
        {forward_translation({5, 6, 2147483647}, 0, 0).error(),
         "forward translation axis 2: coordinate 2147483647 cannot convert to i32"},
        {forward_translation({2147483647, 6, 0}, 0, 0).error(),
         "forward translation axis 0: coordinate 2147483647 cannot convert to i32"},
        {animation_vertex_q8({0, 8388608.0f, 0}).error(),
         "animation vertex axis 1: position [0.0, 8388608.0, 0.0] cannot convert to runtime Q8 i32"},
        {animation_vertex_q8({0, 0, nan}).error(),
         "animation vertex axis 2: position [0.0, 0.0, NaN] cannot convert to runtime Q8 i32"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got.message(), c.want);
}

TEST(VectorTransform, StoredAndModelPoints) {
    const OrientationMatrix id = OrientationMatrix::identity();
    auto stored = actor_stored_transform(rows({2, 0, 0}, {0, 1, 0}, {0, 0, 1}), {1.5f, -4, 0.25f});
    EXPECT_EQ(*stored, (FloatPoint{3.0f, -4.0f, 0.25f}));
    EXPECT_EQ(*actor_model_point(id, {1.5f, 2.5f, -0.5f}, {10, 20, 30}), (IntPoint{12, 22, 30}));
    // The position is widened exactly: 16777217 keeps its low bit.
    EXPECT_EQ(*actor_model_point(id, {0.5f, 0, 0}, {16777217, 0, 0}), (IntPoint{16777218, 0, 0}));
}

TEST(VectorTransform, OffsetsAndForwardSteps) {
    struct Offset { IntOffset in; std::uint32_t angle; IntOffset want; };
    const Offset offsets[] = {
        {{3, 5}, 512, {-5, 3}}, {{3, 5}, static_cast<std::uint32_t>(-512), {5, -3}},
        {{2, 3}, 1024, {-2, -3}}, {{1, 0}, 256, {1, 1}},
    };
    for (const auto& c : offsets) EXPECT_EQ(*offset_rotation(c.in, c.angle), c.want) << c.angle;

    struct Step { IntPoint in; std::uint32_t angle; std::int32_t distance; IntPoint want; };
    const Step steps[] = {
        {{0, 0, 0}, 0, 100, {0, 0, 100}},       {{0, 0, 0}, 512, 100, {-100, 0, 0}},
        {{0, 0, 0}, 1024, 100, {0, 0, -100}},   {{0, 0, 0}, 1536, 100, {100, 0, 0}},
        {{0, 0, 0}, 2048 + 512, 100, {-100, 0, 0}},
        {{0, 5, 0}, 256, -1, {0, 5, 0}},        {{10, 5, 10}, 256, 3, {7, 5, 12}},
        {{5, 6, INT32_MIN}, 1024, 1, {5, 6, INT32_MIN}},
    };
    for (const auto& c : steps) EXPECT_EQ(*forward_translation(c.in, c.angle, c.distance), c.want) << c.angle;
}

TEST(VectorTransform, AnimationVerticesInQ8) {
    struct Case { FloatPoint in; IntPoint want; };
    const Case cases[] = {
        {{1.5f, -2.25f, 0.001953125f}, {384, -576, 0}},
        {{1.25f / 256, 1.5f / 256, -1.75f / 256}, {1, 2, -2}},
        {{8388607.5f, -8388608.0f, 0}, {2147483520, INT32_MIN, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(*animation_vertex_q8(c.in), c.want);
}
