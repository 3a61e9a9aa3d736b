// labels: maps
#include "formats/import/kvx_texture_family.hpp"

#include <gtest/gtest.h>

#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
using kelva_fixtures::TempDir;
using kelva_fixtures::write_file;
using olvex::import::has_texture_files_only;

TEST(TextureFamily, Cases) {
    struct Case {
        const char* what;
        std::vector<std::string> files;  // relative paths
        std::vector<std::string> folders;
        bool expected;
    };
    const Case cases[] = {
        {"empty folder", {}, {}, false},
        {"unrelated files", {"maps/a.kvx", "TEXTURES.TXT"}, {}, false},
        {"lower-case texture file deep down", {"a/b/c/texture.001"}, {}, true},
        {"both families", {"TEXTURE.001", "sub/TEXQVB.001"}, {}, false},
        {"both families, other order", {"sub/TEXTURE.001", "TEXQVB.001"}, {}, false},
        {"the bare prefix counts", {"TEXTURE."}, {}, true},
        {"a folder named like a texture file", {}, {"TEXTURE.001"}, false},
        {"a bank named without its number", {"TEXTURE.001", "texqvb."}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const auto& f : c.files) {
            fs::create_directories((dir.path() / f).parent_path());
            write_file(dir.path() / f, "x");
        }
        for (const auto& d : c.folders) fs::create_directories(dir.path() / d);
        EXPECT_EQ(has_texture_files_only(dir.path()), c.expected);
    }
}

TEST(TextureFamily, LinksBelowTheFolderAreNotFollowedButTheFolderItselfIs) {
    TempDir dir;
    fs::create_directories(dir / "real");
    write_file(dir / "real/TEXTURE.001", "x");
    fs::create_directories(dir / "walked");
    fs::create_directory_symlink(dir / "real", dir / "walked/link");
    fs::create_symlink(dir / "real/TEXTURE.001", dir / "walked/TEXTURE.002");
    EXPECT_FALSE(has_texture_files_only(dir / "walked"));
    fs::create_directory_symlink(dir / "real", dir / "root-link");
    EXPECT_TRUE(has_texture_files_only(dir / "root-link"));
    EXPECT_FALSE(has_texture_files_only(dir / "missing"));
}
