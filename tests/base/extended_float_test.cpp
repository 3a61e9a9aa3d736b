// labels: base world
#include "base/extended_float.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>

using kelva_base::checked_f32_to_i32;
using kelva_base::ExtendedFloat;
using kelva_base::IntRounding;

namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
ExtendedFloat w(float v) { return ExtendedFloat::from_f32(v); }
constexpr float inf = std::numeric_limits<float>::infinity();

}  // namespace

TEST(ExtendedFloat, ProductsOfSinglesAreExactAndLongerProductsRoundToSixtyFourBits) {
    // (2^24 - 1)^2 needs 48 bits: exact in extended, not in single.
    const float a = 16777215.0f;
    const ExtendedFloat p = w(a) * w(a);
    EXPECT_EQ(p.significand(), 0xFFFFFE000001ull << 16);
    EXPECT_EQ(p.sign_exponent(), 16383 + 47);
    // (2^24 - 1)^3 = 0xFFFFFD000002FFFFFF has 72 bits; the dropped 0xFF rounds up.
    EXPECT_EQ((p * w(a)).significand(), 0xFFFFFD0000030000ull);
    // Narrowing the 48-bit product rounds once, at 24 bits.
    EXPECT_EQ(bits(p.to_f32()), bits(static_cast<float>(static_cast<double>(a) * a)));
}

TEST(ExtendedFloat, SumsRoundToNearestEvenAtSixtyFourBits) {
    const ExtendedFloat one = w(1.0f);
    const ExtendedFloat two64 = w(18446744073709551616.0f);  // 2^64
    // 2^64 + 1: halfway between 2^64 and 2^64 + 2 → even, 2^64.
    EXPECT_EQ((two64 + one).significand(), 0x8000000000000000ull);
    // 2^64 + 3 = (2^64 + 2) + 1: halfway again, now rounding up to 2^64 + 4.
    const ExtendedFloat three = w(3.0f);
    EXPECT_EQ((two64 + three).significand(), 0x8000000000000002ull);
    // Cancellation is exact.
    EXPECT_EQ(bits(((two64 + three) - two64).to_f32()), bits(4.0f));
}

TEST(ExtendedFloat, SignedZerosFollowTheSumRules) {
    struct Case { float a, b, want; };
    const Case cases[] = {
        {-0.0f, -0.0f, -0.0f}, {0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 0.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(bits((w(c.a) + w(c.b)).to_f32()), bits(c.want)) << c.a << " + " << c.b;
    EXPECT_EQ(bits((w(-0.0f) * w(1.0f)).to_f32()), bits(-0.0f));
    EXPECT_EQ(bits((w(-0.0f) - w(-0.0f)).to_f32()), bits(0.0f));
}

TEST(ExtendedFloat, NarrowingToSingle) {
    // 1 + 2^-24 is a tie between 1 and its successor: stays at 1 (even).
    const ExtendedFloat tie = w(1.0f) + w(5.9604644775390625e-8f);
    EXPECT_EQ(bits(tie.to_f32()), 0x3F800000u);
    // 1 + 3 * 2^-24 is a tie that rounds up to the even 1 + 2^-22.
    const ExtendedFloat tie_up = w(1.0f) + w(1.78813934326171875e-7f);
    EXPECT_EQ(bits(tie_up.to_f32()), 0x3F800002u);
    // Finite in extended, infinite in single.
    EXPECT_EQ((w(3e38f) * w(10.0f)).to_f32(), inf);
    EXPECT_EQ((w(-3e38f) * w(10.0f)).to_f32(), -inf);
    // Tiny products become subnormal or zero in single.
    EXPECT_EQ(bits((w(1e-30f) * w(1e-15f)).to_f32()), bits(1e-45f));
    EXPECT_EQ(bits((w(-1e-30f) * w(1e-30f)).to_f32()), bits(-0.0f));
    EXPECT_TRUE(std::isnan((w(inf) + w(-inf)).to_f32()));
}

TEST(ExtendedFloat, IntegerConversions) {
    // Widening is exact; through single precision it rounds to nearest even.
    EXPECT_EQ(ExtendedFloat::from_i32(16777217).significand(), 0x8000008000000000ull);
    EXPECT_EQ(kelva_base::f32_from_i32(16777217), 16777216.0f);
    EXPECT_EQ(kelva_base::f32_from_i32(16777219), 16777220.0f);
    EXPECT_EQ(kelva_base::f32_from_i32(INT32_MAX), 2147483648.0f);
    EXPECT_EQ(bits((ExtendedFloat::from_i32(INT32_MAX) - w(2147483648.0f)).to_f32()), bits(-1.0f));
    EXPECT_EQ(kelva_base::f32_mul(8388608.0f, 256.0f), 2147483648.0f);
    EXPECT_EQ(kelva_base::f32_mul(3e38f, 256.0f), inf);
}

TEST(ExtendedFloat, EncodingRoundTrips) {
    const ExtendedFloat v = w(-1.5f) * w(3.25f);
    const ExtendedFloat back = ExtendedFloat::from_bits(v.sign_exponent(), v.significand());
    EXPECT_EQ(back.sign_exponent(), 0x8000 | (16383 + 2));
    EXPECT_EQ(back.to_f32(), -4.875f);
}

TEST(CheckedConversion, NearestAndTowardZero) {
    struct Case { float v; IntRounding mode; std::optional<std::int32_t> want; };
    const auto N = IntRounding::NearestEven;
    const auto Z = IntRounding::TowardZero;
    const Case cases[] = {
        {0.5f, N, 0}, {1.5f, N, 2}, {2.5f, N, 2}, {-2.5f, N, -2}, {-0.0f, N, 0}, {-1.5f, N, -2},
        {2147483520.0f, N, 2147483520}, {2147483648.0f, N, std::nullopt}, {-2147483648.0f, N, INT32_MIN},
        {-2147483904.0f, N, std::nullopt}, {0.49999997f, N, 0}, {8388607.5f, N, 8388608}, {8388606.5f, N, 8388606},
        {0.7f, Z, 0}, {-0.7f, Z, 0}, {-1.7f, Z, -1}, {2147483520.0f, Z, 2147483520}, {2147483648.0f, Z, std::nullopt},
        {-2147483648.0f, Z, INT32_MIN}, {inf, N, std::nullopt}, {-inf, Z, std::nullopt},
        {std::numeric_limits<float>::quiet_NaN(), N, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(checked_f32_to_i32(c.v, c.mode), c.want) << c.v;
    // 2147483647 through single precision becomes 2^31 and no longer converts.
    EXPECT_EQ(checked_f32_to_i32(kelva_base::f32_from_i32(INT32_MAX), N), std::nullopt);
}
