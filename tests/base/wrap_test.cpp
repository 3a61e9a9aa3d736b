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
        {w::mul(1103515245, 12345), static_cast<std::int32_t>(1103515245u * 12345u)},
        {w::neg(INT32_MIN), INT32_MIN},
        {w::shl(1, 31), INT32_MIN},
        {w::shl(1, 33), 2},
        {w::sar(-8, 1), -4},
        {w::sar(-1, 31), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(w::shr(0x80000000u, 31), 1u);
    static_assert(w::add(INT32_MAX, 1) == INT32_MIN);
}
