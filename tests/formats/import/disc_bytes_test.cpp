// labels: media
#include "formats/import/disc_bytes.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace olvex::import::cdrom;

TEST(DiscBytes, ReadsLittleEndianWords) {
    const std::vector<std::uint8_t> b{1, 2, 3, 4, 5};
    EXPECT_EQ(read_u32_le(b, 1), 0x05040302u);
    EXPECT_EQ(read_u32_le(b, 1), 84148994u);
    EXPECT_EQ(read_u32_le(b, b.size() - 4), 0x05040302u);
    EXPECT_EQ(read_u32_le(b, 0), 0x04030201u);
}

TEST(DiscBytes, ReadPastTheEndIsAnInternalFault) {
    const std::vector<std::uint8_t> b{1, 2, 3, 4, 5};
    EXPECT_DEATH((void)read_u32_le(b, 2), "read_u32_le");
}

TEST(DiscBytes, InvalidDataKeepsItsMessage) {
    std::string text = "CD image: invalid primary descriptor";
    auto e = invalid_data(text);
    text.clear();
    EXPECT_EQ(e.what(), "CD image: invalid primary descriptor");
    EXPECT_EQ(e.code, std::make_error_code(std::errc::invalid_argument));
}
