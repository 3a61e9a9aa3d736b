#pragma once
// The game's 32-bit integer arithmetic wraps. Signed overflow is undefined in
// C++, so every wrapping step goes through unsigned arithmetic here.
#include <cstdint>

namespace kelva_base::wrap {

constexpr std::int32_t add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
constexpr std::int32_t neg(std::int32_t a) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)); }
// Shift counts are taken modulo 32, as the x86 shift instructions do.
constexpr std::int32_t shl(std::int32_t a, unsigned n) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (n & 31u));
}
constexpr std::uint32_t shr(std::uint32_t a, unsigned n) { return a >> (n & 31u); }
// Arithmetic right shift (sign-filling), defined for negative values since C++20.
constexpr std::int32_t sar(std::int32_t a, unsigned n) { return a >> (n & 31u); }

// x86 IDIV semantics are not reproduced here: callers check for a zero divisor
// and for INT32_MIN / -1 themselves, because the game's handling differs by site.
constexpr std::uint32_t addu(std::uint32_t a, std::uint32_t b) { return a + b; }
constexpr std::uint32_t subu(std::uint32_t a, std::uint32_t b) { return a - b; }
constexpr std::uint32_t mulu(std::uint32_t a, std::uint32_t b) { return a * b; }

}  // namespace kelva_base::wrap
