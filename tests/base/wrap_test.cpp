// labels: base
#include "base/wrap.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace w = kelva_base::wrap;

TEST(Wrap, ArithmeticWrapsAtThirtyTwoBits) {
    struct Case { std::int32_t got, want; };
    const Case cases[] = {
        {w::add(INT32_MAX, 1), INT32_MIN},
        {w::sub(INT32_MIN, 1), INT32_MAX},
        {w::mul(0x10000, 0x10000), 0},
        // 1103515245 * 12345 = 13622895699525 = 3171 * 2^32 + 3554403909.
        {w::mul(1103515245, 12345), -740563387},
        // -7 * (2^30 + 1) = -7516192775 = -2 * 2^32 + 1073741817.
        {w::mul(-7, 0x40000001), 1073741817},
        {w::mul(123456789, 987654321), -67153019},
        {w::sub(-2, INT32_MAX), INT32_MAX},
        {w::neg(INT32_MIN), INT32_MIN},
        {w::shl(1, 31), INT32_MIN},
        {w::shl(1, 33), 2},
        {w::sar(-8, 1), -4},
        {w::sar(-1, 31), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(w::shr(0x80000000u, 31), 1u);
    EXPECT_EQ(w::shr(0x80000000u, 32), 0x80000000u);
    EXPECT_EQ(w::mulu(0xFFFFFFFFu, 0xFFFFFFFFu), 1u);
    EXPECT_EQ(w::subu(3u, 5u), 4294967294u);
    EXPECT_EQ(w::addu(0xFFFFFFF0u, 0x20u), 16u);
    static_assert(w::add(INT32_MAX, 1) == INT32_MIN);
}
