// labels: media
#include "formats/import/disc_bytes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/panic.hpp"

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
    // The fault goes through the engine's panic handler, which a hook can intercept.
    struct Panicked {
        std::string message;
    };
    auto previous = kelva_base::set_panic_hook([](std::string_view m) { throw Panicked{std::string(m)}; });
    try {
        (void)read_u32_le(b, 2);
        ADD_FAILURE() << "no panic";
    } catch (const Panicked& p) {
        EXPECT_EQ(p.message, "read_u32_le at 2 in a buffer of 5 bytes");
    }
    kelva_base::set_panic_hook(std::move(previous));
}

TEST(DiscBytes, InvalidDataKeepsItsMessage) {
    std::string text = "CD image: invalid primary descriptor";
    auto e = invalid_data(text);
    text.clear();
    EXPECT_EQ(e.what(), "CD image: invalid primary descriptor");
    EXPECT_EQ(e.code, std::make_error_code(std::errc::invalid_argument));
}
