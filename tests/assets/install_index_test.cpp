// labels: exportbase assets tool
#include "assets/source/install_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/digest.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
using kelva_assets::install::GameInstall;
using kelva_assets::source::index_install;
using kelva_assets::source::InstallIndex;
using kelva_fixtures::InstallBuilder;
using kelva_fixtures::TempDir;

namespace {

InstallIndex must_index(const fs::path& root) {
    auto r = index_install(GameInstall{root});
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().chained());
    return r.ok() ? std::move(r).value() : InstallIndex{};
}

std::vector<std::string> keys(const InstallIndex& index) {
    std::vector<std::string> out;
    for (const auto& e : index.entries()) out.push_back(e.key);
    return out;
}

const fs::path* file_of(const InstallIndex& index, const std::string& key) {
    auto it = index.files().find(key);
    return it == index.files().end() ? nullptr : &it->second;
}

// The 24 bytes the digest covers: size u64 LE, then nanoseconds u128 LE.
std::string digest_input(std::uint64_t size, std::int64_t seconds, std::uint32_t nanos) {
    unsigned __int128 ns = static_cast<unsigned __int128>(seconds) * 1000000000u + nanos;
    std::string bytes(24, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(size >> (8 * i));
    for (int i = 0; i < 16; ++i) bytes[8 + i] = static_cast<char>(ns >> (8 * i));
    return bytes;
}

}  // namespace

TEST(InstallIndex, KeysAreRelativeSlashPathsInByteOrderWithTheirOwnCase) {
    TempDir tmp;
    InstallBuilder b(tmp.path());
    b.file("maps/ISLAND.KVX", "kvx").file("FXART/Foo.GXA", "gxa").file("a.txt", "a").file("fxart/b.gxa", "bb");
    auto index = must_index(b.root());
    EXPECT_EQ(keys(index), (std::vector<std::string>{"FXART/Foo.GXA", "a.txt", "fxart/b.gxa", "maps/ISLAND.KVX"}));
    EXPECT_EQ(index.entries()[0].size, 3u);
    EXPECT_EQ(*file_of(index, "FXART/Foo.GXA"), b.root() / "FXART/Foo.GXA");
    // Source view: same names and sizes, the host path as location.
    ASSERT_EQ(index.index().size(), 4u);
    EXPECT_EQ(index.index()[3].name, "maps/ISLAND.KVX");
    EXPECT_EQ(index.index()[3].location, (b.root() / "maps/ISLAND.KVX").string());
    // A lookup in another letter case still finds the file.
    auto bytes = index.read("fxart/foo.gxa");
    ASSERT_TRUE(bytes.ok()) << bytes.error().chained();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "gxa");
}

TEST(InstallIndex, ExtraFilesBesideTheInstall) {
    TempDir tmp;
    InstallBuilder b(tmp.path());
    b.file("TOLV.EXE");
    {
        auto index = must_index(b.root());
        EXPECT_EQ(keys(index), std::vector<std::string>{"TOLV.EXE"});
    }
    b.store_file("game.gog", "image").store_file("game.ins", "cue");
    b.store_file("DOSBOX/glide2x_emu.ovl", "store overlay");
    b.store_file("DOSBOX/3DFXSPL2.DLL", "dll");
    b.store_file("DOSBOX/3dfxspl2.dll.bak", "not this");
    auto index = must_index(b.root());
    EXPECT_EQ(keys(index), (std::vector<std::string>{"TOLV.EXE", "disc/game.gog", "disc/game.ins",
                                                     "splash/3DfxSpl2.dll", "splash/glide2x_emu.ovl"}));
    EXPECT_EQ(*file_of(index, "disc/game.gog"), b.store() / "game.gog");
    EXPECT_EQ(*file_of(index, "splash/3DfxSpl2.dll"), b.store() / "DOSBOX/3DFXSPL2.DLL");
    EXPECT_EQ(*file_of(index, "splash/glide2x_emu.ovl"), b.store() / "DOSBOX/glide2x_emu.ovl");
}

TEST(InstallIndex, OverlayInsideTheInstallIsIndexedTwiceAndWinsOverTheStore) {
    TempDir tmp;
    InstallBuilder b(tmp.path());
    b.file("glide2x_emu.ovl", "own").store_file("DOSBOX/glide2x_emu.ovl", "store");
    auto index = must_index(b.root());
    EXPECT_EQ(keys(index), (std::vector<std::string>{"glide2x_emu.ovl", "splash/glide2x_emu.ovl"}));
    EXPECT_EQ(*file_of(index, "splash/glide2x_emu.ovl"), b.root() / "glide2x_emu.ovl");
}

TEST(InstallIndex, StoreSplashLibraryReplacesAWalkedOneAndFoldersDoNotCount) {
    TempDir tmp;
    InstallBuilder b(tmp.path());
    b.file("splash/3DfxSpl2.dll", "walked");
    b.folder("../DOSBOX/3dfxspl2.dll");  // a folder of that name is ignored
    {
        auto index = must_index(b.root());
        EXPECT_EQ(*file_of(index, "splash/3DfxSpl2.dll"), b.root() / "splash/3DfxSpl2.dll");
    }
    b.store_file("DOSBOX/3DfxSpl2.DLL", "store");
    auto index = must_index(b.root());
    EXPECT_EQ(*file_of(index, "splash/3DfxSpl2.dll"), b.store() / "DOSBOX/3DfxSpl2.DLL");
}

TEST(InstallIndex, LinksInsideAreSkippedButStoreExtrasAreFollowed) {
    TempDir tmp;
    InstallBuilder b(tmp.path());
    b.file("real.dat", "x").link("alias.dat", "real.dat").folder("sub").link("loop", ".");
    b.store_file("elsewhere/image.bin", "image").store_link("game.gog", "elsewhere/image.bin");
    auto index = must_index(b.root());
    EXPECT_EQ(keys(index), (std::vector<std::string>{"disc/game.gog", "real.dat"}));
    EXPECT_EQ(index.entries()[0].size, 5u);
}

TEST(InstallIndex, CollidingKeysPickTheSameFileWhateverTheCreationOrder) {
    // "a\b" at the root and "b" in the folder "a" share the key "a/b"; two
    // invalid names share one replacement character.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a\\b", "backslash"}, {"a/b", "folder"}, {"x\xff", "ff"}, {"x\xfe", "fe"}};
    std::vector<std::pair<std::string, std::string>> order = files;
    std::vector<std::string> first_paths;
    for (int round = 0; round < 2; ++round) {
        TempDir tmp;
        InstallBuilder b(tmp.path());
        for (const auto& [name, bytes] : order) b.file(name, bytes);
        auto index = must_index(b.root());
        std::vector<std::string> paths;
        for (const auto& [key, path] : index.files()) paths.push_back(key + " <- " + path.lexically_relative(b.root()).string());
        EXPECT_EQ(index.files().size(), 2u);
        EXPECT_TRUE(index.files().count("a/b"));
        EXPECT_TRUE(index.files().count("x\xEF\xBF\xBD"));
        if (round == 0) {
            first_paths = paths;
        } else {
            EXPECT_EQ(paths, first_paths);
        }
        std::reverse(order.begin(), order.end());
    }
}

TEST(InstallIndex, DigestCoversSizeAndTimeOnly) {
    TempDir tmp;
    InstallBuilder b(tmp.path());
    b.file("f.bin", "12345").mtime("f.bin", 1700000000, 123456789);
    const std::string d1 = must_index(b.root()).entries()[0].digest;
    EXPECT_EQ(d1, kelva_base::blake3_hex(kelva_base::as_bytes(digest_input(5, 1700000000, 123456789))));
    // Same size and time, other bytes: same digest.
    b.file("f.bin", "54321").mtime("f.bin", 1700000000, 123456789);
    EXPECT_EQ(must_index(b.root()).entries()[0].digest, d1);
    // Touched: another digest.
    b.mtime("f.bin", 1700000000, 123456790);
    EXPECT_NE(must_index(b.root()).entries()[0].digest, d1);
    // Two indexes of an unchanged install are equal.
    EXPECT_TRUE(must_index(b.root()) == must_index(b.root()));
}

TEST(InstallIndex, DigestLookupFoldsCaseLikeReads) {
    TempDir tmp;
    InstallBuilder b(tmp.path());
    b.file("a.txt", "1").file("Sub/B.bin", "22");
    const InstallIndex index = must_index(b.root());
    for (const auto& e : index.entries()) EXPECT_EQ(index.digest(e.key), e.digest) << e.key;
    EXPECT_EQ(index.digest("sub/b.BIN"), index.entries()[0].digest);  // "Sub/B.bin" sorts first
    EXPECT_EQ(index.digest("missing"), std::nullopt);
}

TEST(InstallIndex, DigestMatchesB3sumOfTheTwentyFourBytes) {
    KELVA_REQUIRE_TOOL("b3sum");
    TempDir tmp;
    InstallBuilder b(tmp.path());
    b.file("f.bin", std::string(1000, 'x')).mtime("f.bin", 4102444800, 999999999);
    auto run = kelva_fixtures::run_command({"b3sum", "--no-names"}, digest_input(1000, 4102444800, 999999999));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(must_index(b.root()).entries()[0].digest + "\n", run.out);
}

TEST(InstallIndex, TimeBefore1970FailsNamingTheFile) {
    TempDir tmp;
    InstallBuilder b(tmp.path());
    b.file("old.bin", "x").mtime("old.bin", -10);
    auto r = index_install(GameInstall{b.root()});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), (b.root() / "old.bin").string() + ": modification time before 1970");
}

TEST(InstallIndex, UnlistableFolderFailsTheWholeIndex) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    TempDir tmp;
    InstallBuilder b(tmp.path());
    b.file("ok.txt").file("locked/inner.txt");
    fs::permissions(b.root() / "locked", fs::perms::none);
    auto r = index_install(GameInstall{b.root()});
    fs::permissions(b.root() / "locked", fs::perms::owner_all);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message().rfind((b.root() / "locked").string() + ": ", 0), 0u) << r.error().message();
}

TEST(InstallIndex, SplashLibraryChoiceIgnoresCreationOrder) {
    for (bool upper_first : {true, false}) {
        TempDir tmp;
        InstallBuilder b(tmp.path());
        const char* names[] = {"DOSBOX/3DFXSPL2.DLL", "DOSBOX/3dfxspl2.dll"};
        b.store_file(names[upper_first ? 0 : 1], "a").store_file(names[upper_first ? 1 : 0], "b");
        auto index = must_index(b.root());
        EXPECT_EQ(*file_of(index, "splash/3DfxSpl2.dll"), b.store() / "DOSBOX/3DFXSPL2.DLL") << upper_first;
    }
}
