// labels: ini
#include "formats/import/game_file_kind.hpp"

#include <gtest/gtest.h>

using namespace olvex::import;

TEST(GameFileKind, ExtensionsInAnyCase) {
    const std::pair<const char*, GameFileKind> known[] = {
        {"GXA", GameFileKind::Gxa},         {"Gxa", GameFileKind::Gxa},   {"gxa", GameFileKind::Gxa},
        {"3DC", GameFileKind::Model3dc},    {"3d", GameFileKind::Model3d}, {"texture", GameFileKind::Texture},
        {"anm", GameFileKind::Anm},         {"ROB", GameFileKind::Rob},   {"Ykd", GameFileKind::Ykd},
    };
    for (const auto& [ext, kind] : known) EXPECT_EQ(game_file_kind_from_extension(ext), kind) << ext;
    for (const char* ext : {"jpg", "", ".gxa", "gxa ", "001", "3", "textures"})
        EXPECT_FALSE(game_file_kind_from_extension(ext)) << ext;
    EXPECT_EQ(game_file_kind_name(GameFileKind::Model3dc), "Model3dc");
    EXPECT_EQ(static_cast<int>(GameFileKind::Anm), 18);
}

TEST(GameFileKind, IntegerPairs) {
    using Pair = std::pair<std::int32_t, std::int32_t>;
    EXPECT_EQ(parse_int_pair(" 10 , -20 "), Pair(10, -20));
    EXPECT_EQ(parse_int_pair("+5,+6"), Pair(5, 6));
    EXPECT_EQ(parse_int_pair("-2147483648,2147483647"), Pair(INT32_MIN, INT32_MAX));
    EXPECT_EQ(parse_int_pair("\xE3\x80\x80" "1,2\xC2\xA0"), Pair(1, 2));
    for (const char* text : {"10,20,30", "10", ",5", "5,", "2147483648,0", "1 2,3", "", ","})
        EXPECT_FALSE(parse_int_pair(text)) << text;
}
