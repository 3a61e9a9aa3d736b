// labels: exportbase assets
#include "assets/source/original_source.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/source/install_index.hpp"
#include "assets/source/range_reader.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
using namespace kelva_assets::source;
using kelva_fixtures::MemorySource;

namespace {

std::string text(const ByteBuffer& b) { return std::string(b.begin(), b.end()); }

std::string failure(const kelva_base::Status& s) { return s.ok() ? "ok" : s.error().chained(); }
template <class T>
std::string failure(const kelva_base::Result<T>& r) { return r.ok() ? "ok" : r.error().chained(); }

}  // namespace

TEST(AssetPath, RulesAndMessages) {
    struct Case { const char* path; bool ok; };
    const Case cases[] = {
        {"fxart/a.gxa", true}, {"a", true}, {"déjà/vu.txt", true}, {"a/b#c", true},  // "#" is refused later
        {"", false}, {"/abs", false}, {"a//b", false}, {"a/", false}, {"./a", false}, {"a/../b", false},
        {"..", false}, {"c:/x", false}, {"a%20", false}, {"a?b", false}, {"a\\b", false},
    };
    for (const auto& c : cases) {
        auto s = validate_asset_path(c.path);
        EXPECT_EQ(s.ok(), c.ok) << '"' << c.path << '"';
        if (!c.ok) {
            EXPECT_EQ(failure(s), std::string("invalid asset path ") + c.path);
        }
    }
}

TEST(AssetPath, GeneratedPaths) {
    EXPECT_EQ(*asset_path_from_generated("hud/overlay.hud"), "hud/overlay.hud");
    EXPECT_EQ(failure(asset_path_from_generated("a/b#1.png")), "invalid asset path a/b#1.png");
    EXPECT_EQ(failure(asset_path_from_generated("a/../b")), "invalid asset path a/../b");
    EXPECT_EQ(failure(asset_path_from_generated(fs::path("bad\xff"))), "generated path is not UTF-8");
}

TEST(OriginalSource, NormalizeResolvesToTheIndexSpelling) {
    MemorySource src({{"FXART/Foo.GXA", "1"}, {"maps/x.kvx", "2"}, {"Dup.txt", "first"}, {"dup.TXT", "second"},
                      {"\xC3\x89t\xC3\xA9.txt", "accent"}});
    EXPECT_EQ(*normalize_separators(src, "fxart\\foo.gxa"), "FXART/Foo.GXA");
    EXPECT_EQ(*normalize_separators(src, "MAPS/X.KVX"), "maps/x.kvx");
    EXPECT_EQ(*normalize_separators(src, "DUP.txt"), "Dup.txt");  // first in index order
    // Only A-Z fold: an accented letter in the other case is another name.
    EXPECT_EQ(failure(normalize_separators(src, "\xC3\xA9t\xC3\xA9.txt")), "missing original file \xC3\xA9t\xC3\xA9.txt");
    EXPECT_EQ(failure(normalize_separators(src, "maps\\none.kvx")), "missing original file maps/none.kvx");
    EXPECT_EQ(failure(normalize_separators(src, "maps\\x#1")), "invalid asset path maps/x#1");
    EXPECT_EQ(failure(normalize_separators(src, "..\\x")), "invalid asset path ../x");
    EXPECT_EQ(text(*read_original(src, "dup.txt")), "first");
    EXPECT_EQ(*read_original_text(src, "Fxart\\FOO.gxa"), "1");
}

TEST(OriginalSource, FindByFileNameAndFindEntry) {
    MemorySource src({{"maps/SUB/Model.3D", "a"}, {"fxart/model.3d", "b"}});
    EXPECT_EQ(*find_by_file_name(src, "x\\MODEL.3d"), "maps/SUB/Model.3D");
    EXPECT_EQ(*find_by_file_name(src, "model.3d"), "maps/SUB/Model.3D");
    EXPECT_FALSE(find_by_file_name(src, "model.3dc"));
    EXPECT_EQ(find_entry(src.index(), "FXART/MODEL.3D")->name, "fxart/model.3d");
    EXPECT_EQ(find_entry(src.index(), "fxart/model.3"), nullptr);
}

TEST(OriginalSource, ReadsRangesAndTheirMessages) {
    MemorySource src({{"Data.bin", "0123456789"}, {"bad.txt", "ok \xff"}});
    EXPECT_EQ(text(*src.read_range("data.BIN", 7, 3)), "789");  // ends exactly at the end
    EXPECT_EQ(text(*src.read_range("data.bin", 10, 0)), "");
    EXPECT_EQ(failure(src.read_range("data.bin", 7, 4)), "data.bin: range outside original file");
    EXPECT_EQ(failure(src.read_range("data.bin", 11, 0)), "data.bin: range outside original file");
    EXPECT_EQ(failure(src.read_range("data.bin", 1, ~0ull)), "data.bin: range outside original file");
    EXPECT_EQ(failure(src.read_range("none", 0, 0)), "unknown original file none");
    EXPECT_EQ(failure(src.read("None")), "missing original file None");
    EXPECT_EQ(failure(src.read_text("BAD.txt")), "BAD.txt: invalid text encoding: invalid UTF-8");
    EXPECT_EQ(text(*src.read("DATA.bin")), "0123456789");
}

TEST(OriginalSource, TextFromBytesAndFileStem) {
    EXPECT_EQ(text_from_bytes(std::nullopt), std::nullopt);
    EXPECT_EQ(text_from_bytes(ByteBuffer{'1', '2'}), "12");
    EXPECT_EQ(text_from_bytes(ByteBuffer{0xff}), std::nullopt);
    struct Case { const char* path; const char* stem; };
    for (const Case& c : {Case{"3DART\\guard.3dc", "GUARD"}, Case{"fxart/a.b.3d", "A.B"}, Case{"name", "NAME"},
                          Case{".3D", ""}, Case{"dir.x/file", "FILE"}, Case{"\xC3\xA9t\xC3\xA9.x", "\xC3\xA9T\xC3\xA9"}})
        EXPECT_EQ(file_stem(c.path), c.stem) << c.path;
}

TEST(OriginalSource, WholeReadLimitAndShortHostFile) {
    kelva_fixtures::TempDir tmp;
    kelva_fixtures::InstallBuilder b(tmp.path());
    b.file("exact.bin").file("over.bin").file("short.bin", "abc");
    ASSERT_EQ(::truncate((b.root() / "exact.bin").c_str(), kWholeReadLimit), 0);
    ASSERT_EQ(::truncate((b.root() / "over.bin").c_str(), kWholeReadLimit + 1), 0);
    auto index = index_install(kelva_assets::install::GameInstall{b.root()});
    ASSERT_TRUE(index.ok()) << failure(index);
    EXPECT_EQ(failure(index->read("OVER.bin")), "OVER.bin: file exceeds the 512 MiB decoding limit; use range access");
    auto tail = index->read_range("over.bin", kWholeReadLimit, 1);
    ASSERT_TRUE(tail.ok()) << failure(tail);
    EXPECT_EQ(tail->size(), 1u);
    {
        auto whole = index->read("exact.bin");
        ASSERT_TRUE(whole.ok()) << failure(whole);
        EXPECT_EQ(whole->size(), kWholeReadLimit);
    }
    // The file shrinks after indexing: reads and streams fail with end of file.
    ASSERT_EQ(::truncate((b.root() / "short.bin").c_str(), 1), 0);
    EXPECT_EQ(failure(index->read("short.bin")), "unexpected end of file");
    auto reader = open_original_range_reader(*index, "SHORT.BIN");
    ASSERT_TRUE(reader.ok());
    std::uint8_t buf[4];
    EXPECT_EQ(failure(reader->read(buf)), "unexpected end of file");
    EXPECT_EQ(reader->position(), 0u);
}

TEST(OriginalRangeReader, AlignedWindows) {
    std::string big(2 * kRangeWindow + 100, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
    MemorySource src({{"disc/game.gog", big}});
    auto reader = open_original_range_reader(src, "DISC/GAME.GOG");
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader->name(), "disc/game.gog");
    reader->set_position(kRangeWindow + 1);
    std::uint8_t byte[1];
    ASSERT_EQ(*reader->read(byte), 1u);
    EXPECT_EQ(byte[0], static_cast<std::uint8_t>(big[kRangeWindow + 1]));
    EXPECT_EQ(src.fetches.back(), std::make_pair(kRangeWindow, kRangeWindow));
    reader->set_position(5);
    ASSERT_EQ(*reader->read(byte), 1u);
    EXPECT_EQ(src.fetches.back(), std::make_pair(std::uint64_t{0}, kRangeWindow));
    // The last window is cut at the end of the file; a read never crosses a window.
    reader->set_position(2 * kRangeWindow + 90);
    std::uint8_t rest[64];
    EXPECT_EQ(*reader->read(rest), 10u);
    EXPECT_EQ(src.fetches.back(), std::make_pair(2 * kRangeWindow, std::uint64_t{100}));
    EXPECT_EQ(*reader->read(rest), 0u);
    EXPECT_EQ(src.fetches.size(), 3u);
    // Whole-stream reads agree with the bytes.
    reader->set_position(0);
    auto all = reader->read_to_end();
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(text(*all), big);
    EXPECT_EQ(failure(open_original_range_reader(src, "game.gog")), "missing original file game.gog");
}

TEST(OriginalRangeReader, FailedFetchKeepsWindowAndPosition) {
    MemorySource src({{"f", std::string(3 * kRangeWindow, 'x')}});
    auto reader = open_original_range_reader(src, "f");
    std::uint8_t buf[8];
    ASSERT_EQ(*reader->read(buf), 8u);
    src.failing = true;
    reader->set_position(kRangeWindow);
    EXPECT_EQ(failure(reader->read(buf)), "source unavailable");
    EXPECT_EQ(reader->position(), kRangeWindow);
    EXPECT_EQ(reader->window_start(), 0u);
    EXPECT_EQ(reader->window_size(), kRangeWindow);
    src.failing = false;
    EXPECT_EQ(*reader->read(buf), 8u);
    EXPECT_EQ(reader->window_start(), kRangeWindow);
    // A source that returns the wrong length is refused.
    MemorySource liar;
    liar.add_sized("g", "abc", 2);
    auto r2 = open_original_range_reader(liar, "g");
    std::vector<std::uint8_t> three(3);
    EXPECT_EQ(failure(r2->read_exact(three)), "failed to fill whole buffer");
}
