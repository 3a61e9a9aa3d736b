// labels: game
#include "game/random.hpp"

#include <gtest/gtest.h>

using kelva_game::engine_random_mask;
using kelva_game::EngineRandom;

TEST(EngineRandom, DrawSequenceFromTheInitialState) {
    EngineRandom random;
    EXPECT_EQ(random.state(), 1u);
    EXPECT_EQ(random.draw(100).value(), 70u);
    EXPECT_EQ(random.state(), 1103515245u + 12345u);
    EXPECT_EQ(random.draw(100).value(), 26u);
    EXPECT_EQ(random.draw(100).value(), 1u);
}

TEST(EngineRandom, BoundOneStillAdvances) {
    EngineRandom random;
    EXPECT_EQ(random.draw(1).value(), 0u);
    EXPECT_EQ(random.state(), 1103527590u);
}

TEST(EngineRandom, BoundsBelowOneFailAndKeepTheState) {
    for (int bound : {0, -5, INT32_MIN}) {
        EngineRandom random;
        auto result = random.draw(bound);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message(), "Rnd requires a positive bound, got " + std::to_string(bound));
        EXPECT_EQ(random.state(), 1u);
        EXPECT_EQ(random.draw(100).value(), 70u);
    }
}

TEST(EngineRandom, MasksFollowTheBitWidthOfBoundMinusOne) {
    const std::pair<int, std::uint32_t> cases[] = {
        {1, 0},       {2, 0x1},     {3, 0x3},     {4, 0x3},      {5, 0x7},      {8, 0x7},
        {9, 0xf},     {100, 0x7f},  {256, 0xff},  {257, 0x1ff},  {16384, 0x3fff}, {16385, 0x7fff},
        {32768, 0x7fff}, {32769, 0x7fff}, {40000, 0x7fff}, {INT32_MAX, 0x7fff},
    };
    for (const auto& [bound, mask] : cases) EXPECT_EQ(engine_random_mask(bound), mask) << bound;
}

TEST(EngineRandom, LargeBoundsNeverExceedFifteenBits) {
    EngineRandom random;
    std::uint32_t highest = 0;
    for (int i = 0; i < 5000; ++i) {
        const auto value = random.draw(40000).value();
        EXPECT_LE(value, 32767u);
        highest = std::max(highest, value);
    }
    EXPECT_GT(highest, 30000u);  // the draw does reach the top of its range
}

TEST(EngineRandom, RestoredStreamsRepeatTheSequence) {
    EngineRandom a;
    for (int i = 0; i < 17; ++i) (void)a.draw(1000);
    EngineRandom b;
    b.set_state(a.state());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(a.draw(37).value(), b.draw(37).value());
    EXPECT_EQ(a, b);
}

TEST(EngineRandom, DrawMatchesAnIndependentReference) {
    // Straightforward restatement with 64-bit arithmetic, to catch wrapping mistakes.
    std::uint64_t state = 1;
    EngineRandom random;
    const int bounds[] = {2, 3, 7, 100, 255, 256, 257, 1000, 32767, 32768, 65536, 7};
    for (int round = 0; round < 20; ++round) {
        for (int bound : bounds) {
            state = (state * 1103515245ull + 12345ull) % (1ull << 32);
            std::uint32_t mask = 0;
            while (mask < std::uint32_t(bound - 1)) mask = mask * 2 + 1;
            mask &= 0x7fff;
            EXPECT_EQ(random.draw(bound).value(), ((state >> 16) & mask) % std::uint32_t(bound));
        }
    }
}
