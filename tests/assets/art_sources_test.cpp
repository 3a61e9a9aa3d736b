// labels: exportbase assets
#include "assets/source/art_sources.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/source/install_index.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
using namespace kelva_assets::source;
using kelva_fixtures::InstallBuilder;
using kelva_fixtures::TempDir;

namespace {

std::vector<std::string> table(const OriginalRegistry& r, const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& [key, e] : r.entries)
        out.push_back(key + "=" + e.path.lexically_relative(root).string() + "/" +
                      std::to_string(static_cast<int>(e.kind)));
    return out;
}

}  // namespace

TEST(ArtSources, ScanNamesKindsAndClashes) {
    TempDir tmp;
    InstallBuilder b(tmp.path(), "art");
    b.file("TEXTURE.", "t").file("fxart/TEXQVB.003", "q").file("3dart/TEXQVB.003", "q3").file("maps/SKY.col", "c");
    b.file("x/SHADE.12", "s").file("x/SHADEX.12", "none").file("x/TEXTURE.gxa", "g");
    b.file("p/PIC.gxa", "g").file("p/PIC.lbm", "l").file("r/A.ROB", "1").file("s/A.ROB", "2");
    b.file("real.3d", "m").link("alias.3d", "real.3d");
    auto r = scan_art_sources(b.root());
    EXPECT_EQ(table(r, b.root()),
              (std::vector<std::string>{"A=r/A.ROB/8", "A#1=s/A.ROB/8", "PIC=p/PIC.gxa/13", "PIC#1=p/PIC.lbm/17",
                                        "SHADE.12=x/SHADE.12/1", "SKY=maps/SKY.col/5", "TEXQVB.003=fxart/TEXQVB.003/3",
                                        "TEXTURE=TEXTURE./0", "TEXTURE#1=x/TEXTURE.gxa/13", "real=real.3d/6"}));
}

TEST(ArtSources, SkipArtFolderFilter) {
    const fs::path root = "/i";
    EXPECT_TRUE(skip_art_folder(true, root, "/i/a/FXART", true));
    EXPECT_FALSE(skip_art_folder(true, root, "/i/a/3dart", true));
    EXPECT_TRUE(skip_art_folder(false, root, "/i/3DArt", true));
    EXPECT_FALSE(skip_art_folder(true, root, "/i/fxart", false));  // a file of that name is reported
    EXPECT_FALSE(skip_art_folder(true, "/x/fxart", "/x/fxart", true));
    EXPECT_FALSE(skip_art_folder(true, root, "/i/fxarts", true));
}

// The same files written in other orders give the same index, registry and table.
TEST(ArtSources, CreationOrderChangesNothing) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"fxart/TEXQVB.003", "a"}, {"3dart/TEXQVB.003", "bb"}, {"maps/M.3D", "c"}, {"maps/M.3DC", "d"},
        {"fxart/M.3D", "e"},       {"x/R.ROB", "f"},           {"y/R.ROB", "g"},  {"a\\b.gxa", "h"},
        {"a/b.gxa", "i"},          {"q\xff.gxa", "j"},         {"q\xfe.gxa", "k"}};
    std::vector<std::string> first_index, first_registry, first_scan;
    for (int round = 0; round < 3; ++round) {
        TempDir tmp;
        InstallBuilder b(tmp.path());
        for (const auto& [name, bytes] : files) b.file(name, bytes).mtime(name, 1600000000);
        auto index = index_install(kelva_assets::install::GameInstall{b.root()});
        ASSERT_TRUE(index.ok());
        std::vector<std::string> idx;
        for (const auto& e : index->entries())
            idx.push_back(e.key + " " + e.digest + " " + index->files().at(e.key).lexically_relative(b.root()).string());
        auto registry = registry_from_index(index->index());
        auto scan = scan_art_sources(b.root());
        if (round == 0) {
            first_index = idx;
            first_registry = table(registry, "");
            first_scan = table(scan, b.root());
        } else {
            EXPECT_EQ(idx, first_index);
            EXPECT_EQ(table(registry, ""), first_registry);
            EXPECT_EQ(table(scan, b.root()), first_scan);
        }
        std::rotate(files.begin(), files.begin() + 4, files.end());
        std::reverse(files.begin(), files.end());
    }
    EXPECT_EQ(first_registry.front(), "M=fxart/M.3D/6");
}
