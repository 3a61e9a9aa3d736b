// labels: base
#include "base/bytes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

using kelva_base::ByteReader;

TEST(ByteReader, ReadsBothByteOrders) {
    std::vector<std::uint8_t> data = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 0x00, 0x00, 0x80, 0x3F};
    ByteReader r(data);
    EXPECT_EQ(*r.u16le(), 0x0201);
    EXPECT_EQ(*r.u16be(), 0x0304);
    EXPECT_EQ(*r.i16le(), -257);
    EXPECT_EQ(*r.f32le(), 1.0f);
    EXPECT_TRUE(r.at_end());
    ByteReader b(data);
    EXPECT_EQ(*b.u32be(), 0x01020304u);
    EXPECT_EQ(*b.i32le(), static_cast<std::int32_t>(0x0000FEFFu));
}

TEST(ByteReader, ReadsPastTheEndAreErrorsAndDoNotMove) {
    std::vector<std::uint8_t> data = {1, 2, 3};
    ByteReader r(data);
    ASSERT_TRUE(r.skip(2).ok());
    auto v = r.u16le();
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error().message(), "unexpected end of data: need 2 bytes at offset 2 of 3");
    EXPECT_EQ(r.position(), 2u);
    EXPECT_FALSE(r.bytes(2).ok());
    EXPECT_FALSE(r.skip(5).ok());
    EXPECT_FALSE(r.seek(4).ok());
    EXPECT_TRUE(r.seek(3).ok());
    EXPECT_FALSE(r.u8().ok());
    // A huge count must not wrap around the bounds check.
    EXPECT_FALSE(r.bytes(static_cast<std::size_t>(-1)).ok());
    EXPECT_FALSE(kelva_base::fits(data, 2, static_cast<std::size_t>(-1)));
    EXPECT_TRUE(kelva_base::fits(data, 3, 0));
}

TEST(FixedOffsetLoads, SignedAndFloatReinterpretTheSameBytes) {
    const std::uint8_t neg[] = {0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(kelva_base::load_i16le(neg), -2);
    EXPECT_EQ(kelva_base::load_i32le(neg), -2);
    EXPECT_EQ(kelva_base::load_i16be(neg), -257);
    EXPECT_EQ(kelva_base::load_i32be(neg), -16777217);
    const std::uint8_t extremes[] = {0x00, 0x80, 0x00, 0x00, 0x00, 0x80};
    EXPECT_EQ(kelva_base::load_i16le(extremes), INT16_MIN);
    EXPECT_EQ(kelva_base::load_i32le(extremes + 2), INT32_MIN);
    // -0.0f and a NaN payload keep their bits.
    const std::uint8_t minus_zero[] = {0x00, 0x00, 0x00, 0x80};
    EXPECT_TRUE(std::signbit(kelva_base::load_f32le(minus_zero)));
    const std::uint8_t nan[] = {0x01, 0x00, 0xC0, 0x7F};
    EXPECT_EQ(std::bit_cast<std::uint32_t>(kelva_base::load_f32le(nan)), 0x7FC00001u);
    const std::uint8_t one[] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(kelva_base::load_f64le(one), 1.0);
}
