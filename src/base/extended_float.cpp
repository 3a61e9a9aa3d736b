#include "base/extended_float.hpp"

#include <cmath>
#include <cstring>

namespace kelva_base {

// long double occupies 16 bytes; the x87 value is the low ten, significand first.
std::uint16_t ExtendedFloat::sign_exponent() const {
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &v_, sizeof raw);
    std::uint16_t se;
    std::memcpy(&se, raw + 8, 2);
    return se;
}

std::uint64_t ExtendedFloat::significand() const {
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &v_, sizeof raw);
    std::uint64_t m;
    std::memcpy(&m, raw, 8);
    return m;
}

ExtendedFloat ExtendedFloat::from_bits(std::uint16_t sign_exponent, std::uint64_t significand) {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &significand, 8);
    std::memcpy(raw + 8, &sign_exponent, 2);
    long double v;
    std::memcpy(&v, raw, sizeof v);
    return ExtendedFloat(v);
}

namespace {

// Rounds a non-negative finite float to an integral float in the given mode,
// without depending on the process's rounding mode.
float round_magnitude(float m, IntRounding mode) {
    constexpr float two23 = 8388608.0f;
    if (!(m < two23)) return m;  // already integral
    if (mode == IntRounding::TowardZero) return std::trunc(m);
    // Adding 2^23 leaves no fraction bits: the sum rounds to nearest even, and
    // taking 2^23 away again is exact.
    volatile float shifted = m + two23;
    return shifted - two23;
}

}  // namespace

std::optional<std::int32_t> checked_f32_to_i32(float v, IntRounding mode) {
    if (!std::isfinite(v)) return std::nullopt;
    constexpr float two31 = 2147483648.0f;
    if (std::signbit(v)) {
        float m = round_magnitude(-v, mode);
        if (m > two31) return std::nullopt;
        if (m == two31) return INT32_MIN;
        return -static_cast<std::int32_t>(m);
    }
    float r = round_magnitude(v, mode);
    if (r >= two31) return std::nullopt;
    return static_cast<std::int32_t>(r);
}

}  // namespace kelva_base
