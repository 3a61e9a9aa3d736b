// labels: exportbase assets
#include "assets/source/cache_output.hpp"

#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "assets/source/fingerprint.hpp"
#include "fixtures/install_layout.hpp"
#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
using namespace kelva_assets::source;
using kelva_base::as_bytes;
using kelva_fixtures::read_file;
using kelva_fixtures::TempDir;

namespace {

std::string failure(const kelva_base::Status& s) { return s.ok() ? "ok" : s.error().chained(); }

struct Cache {
    TempDir tmp;
    fs::path install = kelva_fixtures::make_install_layout(tmp / "install");
    CacheFolder folder = CacheFolder::open(kelva_assets::install::GameInstall{install}, tmp / "cache").value();
    fs::path root() const { return folder.root(); }
};

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

timespec mtime_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mtim;
}

}  // namespace

TEST(CacheFolder, RootMustLieOutsideTheInstall) {
    TempDir tmp;
    auto install = kelva_fixtures::make_install_layout(tmp / "install");
    auto inside = CacheFolder::open(kelva_assets::install::GameInstall{fs::canonical(install)}, install / "cache");
    ASSERT_FALSE(inside.ok());
    EXPECT_EQ(inside.error().message(), "cache must be outside the original install: " + (fs::canonical(install) / "cache").string());
}

TEST(CacheFolder, EqualBytesLeaveTheFileAndItsTimeAlone) {
    Cache c;
    ASSERT_TRUE(c.folder.write("a/b/c.png", as_bytes("one")).ok());  // folders are created
    EXPECT_EQ(read_file(c.root() / "a/b/c.png"), "one");
    const fs::path file = c.root() / "a/b/c.png";
    kelva_fixtures::run_command({"touch", "-d", "2001-01-01", file.string()});
    const timespec before = mtime_of(file);
    ASSERT_TRUE(c.folder.write("a/b/c.png", as_bytes("one")).ok());
    EXPECT_EQ(mtime_of(file).tv_sec, before.tv_sec);
    EXPECT_EQ(mtime_of(file).tv_nsec, before.tv_nsec);
    EXPECT_EQ(names_in(c.root() / "a/b"), std::vector<std::string>{"c.png"});
    // New bytes, shorter or longer, replace it.
    ASSERT_TRUE(c.folder.write("a/b/c.png", as_bytes("on")).ok());
    EXPECT_EQ(read_file(file), "on");
    ASSERT_TRUE(c.folder.write("a/b/c.png", as_bytes("")).ok());
    EXPECT_EQ(read_file(file), "");
    EXPECT_EQ(names_in(c.root() / "a/b"), std::vector<std::string>{"c.png"});
}

TEST(CacheFolder, PathsAreCheckedAndFoldersAreNotFiles) {
    Cache c;
    fs::create_directories(c.root() / "dir");
    kelva_fixtures::write_file(c.root() / "f.txt", "x");
    EXPECT_FALSE(c.folder.exists("dir"));
    EXPECT_TRUE(c.folder.exists("f.txt"));
    EXPECT_TRUE(c.folder.remove("dir").ok());
    EXPECT_TRUE(fs::is_directory(c.root() / "dir"));
    EXPECT_TRUE(c.folder.remove("missing.txt").ok());
    for (const char* bad : {"../f.txt", "a:b", "f#1.txt", "/f.txt", "dir//f"}) {
        EXPECT_EQ(c.folder.read(bad), std::nullopt) << bad;
        EXPECT_FALSE(c.folder.exists(bad)) << bad;
        EXPECT_EQ(failure(c.folder.write(bad, as_bytes("x"))), std::string("invalid asset path ") + bad);
        EXPECT_EQ(failure(c.folder.remove(bad)), std::string("invalid asset path ") + bad);
    }
    EXPECT_EQ(c.folder.read("dir"), std::nullopt);
    EXPECT_EQ(*c.folder.read("f.txt"), ByteBuffer{'x'});
    EXPECT_TRUE(c.folder.remove("f.txt").ok());
    EXPECT_FALSE(fs::exists(c.root() / "f.txt"));
}

TEST(WriteIfChanged, TemporaryNamesReplaceOnlyTheLastExtension) {
    EXPECT_EQ(temporary_path_for("startup/splash-00.png", "tmp-7-3"), fs::path("startup/splash-00.tmp-7-3"));
    EXPECT_EQ(temporary_path_for("d/name.tar.gz", "tmp-7-3"), fs::path("d/name.tar.tmp-7-3"));
    EXPECT_EQ(temporary_path_for("d/target", "tmp-7-3"), fs::path("d/target.tmp-7-3"));
}

TEST(WriteIfChanged, EachStageNamesItsPath) {
    TempDir tmp;
    kelva_fixtures::write_file(tmp / "file", "x");
    EXPECT_EQ(failure(write_if_changed(tmp / "file/sub/a.bin", as_bytes("y"))),
              "create " + (tmp / "file/sub").string() + ": Not a directory");
    // The temporary name outgrows the system's name limit while the target fits.
    const std::string long_name(250, 'n');
    auto s = write_if_changed(tmp / long_name, as_bytes("y"));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message().rfind("write " + (tmp / long_name).string() + ".tmp-", 0), 0u) << failure(s);
    EXPECT_EQ(s.error().causes(), std::vector<std::string>{"File name too long"});
    // A folder in the target's place cannot be replaced; no temporary file stays.
    fs::create_directories(tmp / "busy/inner");
    EXPECT_EQ(failure(write_if_changed(tmp / "busy", as_bytes("y"))),
              "replace " + (tmp / "busy").string() + ": Is a directory");
    std::vector<std::string> left = names_in(tmp.path());
    EXPECT_EQ(left, (std::vector<std::string>{"busy", "file"}));
}

TEST(WriteIfChanged, ConcurrentWritersLeaveAWholeFileAndNoTemporaries) {
    TempDir tmp;
    const fs::path target = tmp / "shared.bin";
    std::vector<std::string> contents;
    for (int i = 0; i < 8; ++i) contents.push_back(std::string(100000 + i * 1000, static_cast<char>('a' + i)));
    std::vector<std::thread> threads;
    std::vector<int> failures(contents.size(), 0);
    for (std::size_t i = 0; i < contents.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 20; ++round)
                if (!write_if_changed(target, as_bytes(contents[(i + round) % contents.size()])).ok()) ++failures[i];
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<int>(contents.size(), 0));
    const std::string final_bytes = read_file(target);
    EXPECT_NE(std::find(contents.begin(), contents.end(), final_bytes), contents.end());
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"shared.bin"});
}

TEST(CacheFolder, PngIsDeterministicAndChecked) {
    Cache c;
    std::vector<std::uint8_t> pixels(2 * 3 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 10);
    ASSERT_TRUE(c.folder.write_png("p/x.png", {pixels, 2, 3}).ok());
    const std::string first = read_file(c.root() / "p/x.png");
    EXPECT_EQ(first.substr(1, 3), "PNG");
    // Extra bytes beyond width * height * 4 are ignored.
    pixels.push_back(99);
    ASSERT_TRUE(c.folder.write_png("p/y.png", {pixels, 2, 3}).ok());
    EXPECT_EQ(read_file(c.root() / "p/y.png"), first);
    EXPECT_EQ(failure(c.folder.write_png("p/z.png", {std::span(pixels).first(10), 2, 3})),
              "PNG picture holds fewer bytes than its size needs");
    EXPECT_EQ(failure(c.folder.write_png("p/z.png", {pixels, 0xFFFFFFFF, 0xFFFFFFFF})), "PNG picture size overflows");
}

namespace {

struct TwoInputs {
    std::uint32_t format = 17;
    std::vector<std::uint8_t> a;
    std::string name;
    void feed(InputFingerprint& f) const {
        f.u32(format);
        f.bytes(a);
        f.text(name);
    }
};

}  // namespace

TEST(Fingerprint, FieldsAreFedAsTheirFormsSay) {
    // An empty byte input still feeds its eight length bytes; empty text only 0xFF.
    const std::string fed = std::string("\x11\0\0\0", 4) + std::string(8, '\0') + "\xff";
    EXPECT_EQ(fingerprint_text(TwoInputs{}), std::to_string(kelva_base::siphash13(0, 0, as_bytes(fed))));
    InputFingerprint f;
    f.optional_bytes(std::nullopt);
    f.optional_bytes(std::vector<std::uint8_t>{7});
    f.byte_list(std::vector<std::vector<std::uint8_t>>{{1}, {}});
    f.bank_map({{0x0102, {9}}, {3, {}}});
    const std::string expected = std::string(8, '\0') +                                      // absent
                                 std::string("\1\0\0\0\0\0\0\0", 8) + std::string("\1\0\0\0\0\0\0\0", 8) + "\7" +
                                 std::string("\2\0\0\0\0\0\0\0", 8) + std::string("\1\0\0\0\0\0\0\0", 8) + "\1" +
                                 std::string(8, '\0') +                                      // list
                                 std::string("\2\0\0\0\0\0\0\0", 8) + std::string("\3\0", 2) + std::string(8, '\0') +
                                 std::string("\2\1", 2) + std::string("\1\0\0\0\0\0\0\0", 8) + "\x09";  // map by key
    EXPECT_EQ(f.value(), kelva_base::siphash13(0, 0, as_bytes(expected)));
}

TEST(Fingerprint, SkipRule) {
    Cache c;
    const std::string_view docs[] = {"overlay.hud", "examine.models"};
    const std::string fp = fingerprint_text(TwoInputs{17, {1, 2}, "x"});
    // Nothing stored: run, nothing to remove.
    EXPECT_FALSE(*shared_export_up_to_date(c.folder, "hud", fp, docs));
    ASSERT_TRUE(c.folder.write("hud/overlay.hud", as_bytes("{}")).ok());
    ASSERT_TRUE(c.folder.write("hud/examine.models", as_bytes("{}")).ok());
    ASSERT_TRUE(c.folder.write("hud/source.txt", as_bytes(fp)).ok());
    EXPECT_TRUE(*shared_export_up_to_date(c.folder, "hud", fp, docs));
    EXPECT_TRUE(c.folder.exists("hud/source.txt"));
    // A stored text with a line break does not match, and the stale stamp goes first.
    ASSERT_TRUE(c.folder.write("hud/source.txt", as_bytes(fp + "\n")).ok());
    EXPECT_FALSE(*shared_export_up_to_date(c.folder, "hud", fp, docs));
    EXPECT_FALSE(c.folder.exists("hud/source.txt"));
    // A matching stamp with a named document missing does not skip.
    ASSERT_TRUE(c.folder.write("hud/source.txt", as_bytes(fp)).ok());
    ASSERT_TRUE(c.folder.remove("hud/examine.models").ok());
    EXPECT_FALSE(*shared_export_up_to_date(c.folder, "hud", fp, docs));
}

TEST(Fingerprint, AgreesWithPythonHashOfTheSameBytes) {
    KELVA_REQUIRE_TOOL("python3");
    auto probe = kelva_fixtures::run_command({"python3", "-c", "import sys; print(sys.hash_info.algorithm)"}, {},
                                             {"PYTHONHASHSEED=0"});
    if (probe.out != "siphash13\n") GTEST_SKIP() << "python3 does not hash with siphash13";
    const TwoInputs inputs{17, std::vector<std::uint8_t>(300, 0xAB), "SYSTEM.INI text"};
    const std::string fed = std::string("\x11\0\0\0", 4) + std::string("\x2c\x01\0\0\0\0\0\0", 8) +
                            std::string(300, '\xAB') + "SYSTEM.INI text\xff";
    auto run = kelva_fixtures::run_command({"python3", "-c", "import sys; print(hash(sys.stdin.buffer.read()) % 2**64)"},
                                           fed, {"PYTHONHASHSEED=0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, fingerprint_text(inputs) + "\n");
}
