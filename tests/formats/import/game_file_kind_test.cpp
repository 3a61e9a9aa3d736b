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
