// labels: ini
#include "formats/import/install_paths.hpp"

#include <gtest/gtest.h>

using namespace olvex::import::install_paths;

TEST(InstallPaths, ArtPathKeys) {
    const std::filesystem::path root = "/games/saltmere";
    struct Case {
        std::filesystem::path file;
        ArtPathKey key;
    };
    const Case cases[] = {
        {root / "FXART" / "TEX.QVB", {0, 2, "fxart/tex.qvb"}},
        {root / "OLDMAPS" / "A.KVX", {1, 2, "oldmaps/a.kvx"}},
        {root / "3DART" / "MAPS" / "B.3D", {1, 3, "3dart/maps/b.3d"}},
        {root / "3DART" / "B.3D", {2, 2, "3dart/b.3d"}},
        {root / "SOUND" / "MAIN.SFX", {3, 2, "sound/main.sfx"}},
        {root / "\xC3\x84" "RT" / "FXART" / "X", {0, 3, "\xC3\x84" "rt/fxart/x"}},
        // Outside the root: examined whole, its root component counted.
        {"/elsewhere/FXART/TEX.QVB", {0, 4, "/elsewhere/fxart/tex.qvb"}},
        {"/games/saltmere2/MAPS/A.KVX", {1, 5, "/games/saltmere2/maps/a.kvx"}},
        // A backslash folder separator in a name is recognised too.
        {root / "SUB\\FXART\\T.QVB", {0, 1, "sub\\fxart\\t.qvb"}},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_art_path(root, c.file), c.key) << c.file;
    EXPECT_EQ(classify_art_path("/games/saltmere/", root / "FXART" / "T"), (ArtPathKey{0, 2, "fxart/t"}));
    // Sorting: FXART before MAPS before 3DART before others; shallower first.
    EXPECT_LT(classify_art_path(root, root / "FXART/A/B/C"), classify_art_path(root, root / "MAPS/A"));
    EXPECT_LT(classify_art_path(root, root / "MAPS/Z"), classify_art_path(root, root / "MAPS/A/B"));
}

TEST(InstallPaths, MapStems) {
    const std::pair<const char*, const char*> cases[] = {
        {"  MAPS\\ISLAND.KVX \t", "island"}, {"A.B.C", "a.b"}, {".KVX", ""},  {"NOEXT", "noext"},
        {"DIR/", ""}, {"maps/Harbour.kvx", "harbour"}, {"\xC3\x84PFEL.KVX", "\xC3\x84pfel"}, {"", ""},
    };
    for (const auto& [text, stem] : cases) EXPECT_EQ(map_stem(text), stem) << text;
}
