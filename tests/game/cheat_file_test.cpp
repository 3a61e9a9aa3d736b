// labels: game disc
// The cheat file record's own edge cases, on top of the decoder's tests.
#include <gtest/gtest.h>

#include "fixtures/cht_writer.hpp"
#include "game/cheats.hpp"

using namespace kelva_game::cheats;

TEST(CheatFileRecord, EveryByteSurvivesARoundTrip) {
    std::vector<std::uint8_t> bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(255 - i * 7);
    bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0xFF;  // -1
    bytes[7] = 0x80;                                     // slot 1 negative
    auto file = decode_cheat_file(bytes);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->slots()[0].value, 0xFFFFFFFFu);
    EXPECT_EQ(encode_cheat_file(*file).value(), bytes);
}

TEST(CheatFileRecord, LengthsOtherThan256AreNamed) {
    for (std::size_t size : {0u, 255u, 257u}) {
        auto r = decode_cheat_file(std::vector<std::uint8_t>(size));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), "Parse error: CHT file must be exactly 256 bytes, got " + std::to_string(size));
    }
}

TEST(CheatFileRecord, SlotsKeepTheirNamesInOrder) {
    const auto file = decode_cheat_file(kelva_fixtures::cht_file({{10, 1}})).value();
    const char* names[] = {"oracle",     "nodemarker", "moonraker", "task",        "animation", "magiccarpet", "savecheats",
                           "drevil",     "drno",       "goldfinger", "neversaydie", "oddjob",    "yeahbaby"};
    ASSERT_EQ(file.slots().size(), 64u);
    for (std::size_t s = 0; s < 13; ++s) EXPECT_EQ(file.slots()[s].name, names[s]) << s;
    for (std::size_t s = 13; s < 64; ++s) EXPECT_EQ(file.slots()[s].name, std::nullopt) << s;
    EXPECT_EQ(file.get("neversaydie"), 1u);
    EXPECT_EQ(file.slots()[10].value, 1u);
}

TEST(CheatFileRecord, TheEmptyFileIsZeros) {
    const CheatFile empty = empty_cheat_file();
    ASSERT_EQ(empty.slots().size(), 64u);
    EXPECT_EQ(empty.slots()[12].name, "yeahbaby");
    EXPECT_EQ(encode_cheat_file(empty).value(), std::vector<std::uint8_t>(256, 0));
}

TEST(CheatFileRecord, DuplicateNamesAndReplacementCounts) {
    CheatFile file({{"task", 1}, {"task", 2}, {std::nullopt, 3}});
    EXPECT_EQ(file.get("task"), 1u);
    ASSERT_TRUE(file.set("task", 9));
    EXPECT_EQ(file.values(), (std::vector<std::uint32_t>{9, 2, 3}));
    EXPECT_EQ(file.get("Task"), std::nullopt);  // names compare byte for byte
    const CheatFile before = file;
    for (std::size_t count : {2u, 4u}) {
        auto replaced = file.with_values(std::vector<std::uint32_t>(count, 5));
        ASSERT_FALSE(replaced.ok()) << count;
        EXPECT_EQ(replaced.error().message(), "cheat replacement slot count differs");
    }
    EXPECT_EQ(file, before);
    auto replaced = file.with_values(std::vector<std::uint32_t>{7, 8, 9});
    ASSERT_TRUE(replaced.ok());
    EXPECT_EQ(replaced->slots()[1], (CheatSlot{"task", 8}));
    EXPECT_EQ(replaced->slots()[2], (CheatSlot{std::nullopt, 9}));
}
