// labels: formats game
#include "formats/import/cht.hpp"

#include <gtest/gtest.h>

#include "fixtures/cht_writer.hpp"

namespace cht = olvex::import::cht;

TEST(Cht, WrongLengthsAreRefusedWithTheirLength) {
    for (std::size_t size : {0u, 1u, 255u, 257u, 512u}) {
        std::vector<std::uint8_t> bytes(size, 0);
        auto result = cht::decode_cht(bytes);
        ASSERT_FALSE(result.ok()) << size;
        EXPECT_EQ(result.error().kind(), olvex::OlvexError::Kind::Parse);
        EXPECT_EQ(result.error().display(),
                  "Parse error: CHT file must be exactly 256 bytes, got " + std::to_string(size));
    }
}

TEST(Cht, ZeroFileHasSixtyFourSlotsThirteenNamed) {
    auto result = cht::decode_cht(kelva_fixtures::cht_file());
    ASSERT_TRUE(result.ok());
    const auto& slots = result.value();
    ASSERT_EQ(slots.size(), 64u);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i].index, i);
        EXPECT_EQ(slots[i].value, 0u);
        EXPECT_EQ(slots[i].name.has_value(), i < 13) << i;
    }
    EXPECT_EQ(*slots[0].name, "oracle");
    EXPECT_EQ(*slots[3].name, "task");
    EXPECT_EQ(*slots[8].name, "drno");
    EXPECT_EQ(*slots[12].name, "yeahbaby");
}

TEST(Cht, ValuesAreLittleEndianAtTheirSlot) {
    std::vector<std::uint8_t> bytes(256, 0);
    bytes[12] = 0x01;  // slot 3, task
    bytes[20] = 0x01;  // slot 5, magiccarpet
    bytes[252] = 0x00;
    bytes[253] = 0x00;
    bytes[254] = 0x00;
    bytes[255] = 0x80;  // slot 63
    bytes[40] = 0x78;
    bytes[41] = 0x56;
    bytes[42] = 0x34;
    bytes[43] = 0x12;  // slot 10
    auto slots = cht::decode_cht(bytes).value();
    EXPECT_EQ(slots[3].value, 1u);
    EXPECT_EQ(slots[5].value, 1u);
    EXPECT_EQ(*slots[5].name, "magiccarpet");
    EXPECT_EQ(slots[10].value, 0x12345678u);
    EXPECT_EQ(slots[63].value, 2147483648u);
    EXPECT_FALSE(slots[63].name.has_value());

    std::fill(bytes.begin() + 252, bytes.end(), 0xff);
    EXPECT_EQ(cht::decode_cht(bytes).value()[63].value, 4294967295u);
}

TEST(Cht, EncodeReproducesTheDecodedFile) {
    const auto file = kelva_fixtures::cht_file({{0, 7}, {6, 1}, {13, 0xdeadbeef}, {63, 0xffffffff}});
    const auto slots = cht::decode_cht(file).value();
    std::array<std::uint32_t, 64> values{};
    for (const auto& slot : slots) values[slot.index] = slot.value;
    const auto encoded = cht::encode_cht(values);
    EXPECT_EQ(std::vector<std::uint8_t>(encoded.begin(), encoded.end()), file);
}
