#pragma once
// The game's x87 arithmetic: products and sums in the 80-bit extended format
// (64-bit significand, round to nearest even), results stored as 32-bit floats
// or checked 32-bit integers. Every step that needs the extended format goes
// through ExtendedFloat, so its representation can change in one place.
#include <cstdint>
#include <limits>
#include <optional>

namespace kelva_base {

// Today the representation is the compiler's long double, which must be the
// x87 format: a 64-bit significand with an explicit integer bit.
static_assert(std::numeric_limits<long double>::digits == 64,
              "ExtendedFloat needs long double to be the x87 80-bit extended format");
static_assert(std::numeric_limits<long double>::max_exponent == 16384);

class ExtendedFloat {
public:
    constexpr ExtendedFloat() = default;

    // Exact widenings: every float and every 32-bit integer fits.
    static ExtendedFloat from_f32(float v) { return ExtendedFloat(static_cast<long double>(v)); }
    static ExtendedFloat from_i32(std::int32_t v) { return ExtendedFloat(static_cast<long double>(v)); }
    // Rounds to single precision, nearest with ties to even (overflow gives infinity,
    // tiny values become subnormal or zero).
    float to_f32() const { return static_cast<float>(v_); }

    // Exact result rounded to 64 significant bits, nearest with ties to even.
    friend ExtendedFloat operator*(ExtendedFloat a, ExtendedFloat b) { return ExtendedFloat(a.v_ * b.v_); }
    friend ExtendedFloat operator+(ExtendedFloat a, ExtendedFloat b) { return ExtendedFloat(a.v_ + b.v_); }
    // a - b is a + (-b); the same result as a subtraction, stated as the game does it.
    friend ExtendedFloat operator-(ExtendedFloat a, ExtendedFloat b) { return a + (-b); }
    friend ExtendedFloat operator-(ExtendedFloat a) { return ExtendedFloat(-a.v_); }

    // The 80-bit encoding, for checks against an outside model.
    std::uint16_t sign_exponent() const;
    std::uint64_t significand() const;
    static ExtendedFloat from_bits(std::uint16_t sign_exponent, std::uint64_t significand);

private:
    explicit ExtendedFloat(long double v) : v_(v) {}
    long double v_ = 0.0L;
};

// A signed 32-bit integer rounded to single precision, nearest with ties to even.
inline float f32_from_i32(std::int32_t v) { return static_cast<float>(v); }
// One single-precision multiplication, nearest with ties to even.
inline float f32_mul(float a, float b) { return a * b; }

enum class IntRounding { NearestEven, TowardZero };

// Checked conversion of a single value to a signed 32-bit integer: empty for NaN,
// infinities and rounded values outside the range. A negative value is rounded by
// magnitude, so a magnitude of exactly 2^31 still gives INT32_MIN.
std::optional<std::int32_t> checked_f32_to_i32(float v, IntRounding mode);

}  // namespace kelva_base
