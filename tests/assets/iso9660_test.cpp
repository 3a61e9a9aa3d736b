// labels: disc
// Hand-made images, read through both positioned readers: the install's
// ranged reader (memory) and a host image file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "assets/disc/cd_file_reader.hpp"
#include "assets/disc/iso9660.hpp"
#include "fixtures/disc_writer.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"

using namespace kelva_assets::disc;
using kelva_fixtures::IsoBuilder;
using kelva_fixtures::MemorySource;
using kelva_fixtures::raw_mode1;

namespace {

std::string pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
    return s;
}

// One image behind either reader.
class Image {
public:
    Image(const std::string& bytes, bool host) {
        if (host) {
            kelva_fixtures::write_file(dir_ / "game.gog", bytes);
            auto file = HostImageFile::open(dir_ / "game.gog");
            if (!file) throw std::runtime_error(file.error().message());
            reader_ = std::make_unique<HostImageFile>(std::move(*file));
        } else {
            source_.add("disc/game.gog", bytes);
            auto stream = kelva_assets::source::open_original_range_reader(source_, "disc/game.gog");
            reader_ = std::make_unique<RangeImageReader>(std::move(*stream));
        }
    }
    ImageReader& reader() { return *reader_; }

private:
    kelva_fixtures::TempDir dir_;
    MemorySource source_;
    std::unique_ptr<ImageReader> reader_;
};

std::string open_error(const std::string& bytes, bool host) {
    Image image(bytes, host);
    auto opened = open_iso_image(image.reader());
    return opened.ok() ? "ok" : opened.error().kind() + ": " + opened.error().message();
}

std::string lookup_error(const IsoBuilder& iso, const std::string& name, bool host) {
    Image image(iso.build(), host);
    auto opened = open_iso_image(image.reader());
    if (!opened) return "open: " + opened.error().message();
    auto found = read_iso_directory(*opened, name);
    return found.ok() ? "ok" : found.error().kind() + ": " + found.error().message();
}

IsoBuilder two_files() {
    IsoBuilder iso;
    iso.file("INTRO.SMK;1", 20, pattern(5000, 1)).file("CREDITS.TXT;1", 23, "thanks\n");
    return iso;
}

}  // namespace

class IsoBothReaders : public ::testing::TestWithParam<bool> {};

TEST_P(IsoBothReaders, CookedAndRawImagesGiveTheSameFiles) {
    const std::string cooked = two_files().build();
    for (const std::string& bytes : {cooked, raw_mode1(cooked)}) {
        const bool raw = bytes.size() != cooked.size();
        Image image(bytes, GetParam());
        auto iso = open_iso_image(image.reader()).value();
        EXPECT_EQ(iso.sector_size, raw ? 2352u : 2048u);
        EXPECT_EQ(iso.payload_offset, raw ? 16u : 0u);
        EXPECT_EQ(iso.root_sector, 18u);
        for (const char* name : {"intro.smk", "INTRO.SMK", "Intro.Smk"}) {
            auto extent = read_iso_directory(iso, name).value();
            EXPECT_EQ(extent, (CdFileExtent{5000, iso.sector_size, iso.payload_offset, 20}));
            auto all = cd_file_range(extent, image.reader(), 0, 5000).value();
            EXPECT_EQ(std::string(all.begin(), all.end()), pattern(5000, 1));
        }
        auto text = read_iso_directory(iso, "credits.txt").value();
        auto bytes_read = cd_file_range(text, image.reader(), 0, text.size).value();
        EXPECT_EQ(std::string(bytes_read.begin(), bytes_read.end()), "thanks\n");
    }
}

TEST_P(IsoBothReaders, RangesAcrossSectorsAndAtTheEnds) {
    const std::string cooked = two_files().build();
    const std::string file = pattern(5000, 1);
    for (const std::string& bytes : {cooked, raw_mode1(cooked)}) {
        Image image(bytes, GetParam());
        auto iso = open_iso_image(image.reader()).value();
        auto extent = read_iso_directory(iso, "intro.smk").value();
        struct Case {
            std::uint64_t offset, length;
        };
        for (const Case c : {Case{2047, 2}, Case{0, 1}, Case{4095, 905}, Case{1, 4999}, Case{2048, 2048}, Case{4999, 1}}) {
            auto got = cd_file_range(extent, image.reader(), c.offset, c.length).value();
            EXPECT_EQ(std::string(got.begin(), got.end()), file.substr(c.offset, c.length)) << c.offset;
        }
        EXPECT_TRUE(cd_file_range(extent, image.reader(), 5000, 0).value().empty());
        for (const Case c : {Case{5000, 1}, Case{5001, 0}, Case{1, 5000}, Case{2, UINT64_MAX}}) {
            auto r = cd_file_range(extent, image.reader(), c.offset, c.length);
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message(), "CD file: range outside payload");
            EXPECT_EQ(r.error().kind(), "InvalidData");
        }
    }
}

TEST_P(IsoBothReaders, ImagesWithoutAPrimaryDescriptor) {
    const std::string unsupported = "InvalidData: CD image: unsupported ISO 9660 sector layout";
    IsoBuilder other_type;
    other_type.descriptor_type = 2;
    IsoBuilder version_two;
    version_two.descriptor_version = 2;
    const std::string cooked = two_files().build();
    // Mode 2 user data starts at byte 24 of a raw sector.
    std::string mode2(cooked.size() / 2048 * 2352, '\0');
    for (std::size_t s = 0; s < cooked.size() / 2048; ++s) mode2.replace(s * 2352 + 24, 2048, cooked, s * 2048, 2048);
    for (const std::string& bytes : {other_type.build(), raw_mode1(other_type.build()), version_two.build(),
                                     std::string(32768 + 2047, '\0') + "", std::string(100, 'x'), std::string(),
                                     mode2, std::string(2352, '\0') + raw_mode1(cooked)})
        EXPECT_EQ(open_error(bytes, GetParam()), unsupported) << bytes.size();

    IsoBuilder short_root;
    short_root.root_record_length = 33;
    IsoBuilder small_blocks;
    small_blocks.block_size = 512;
    for (const auto& iso : {short_root, small_blocks}) {
        EXPECT_EQ(open_error(iso.build(), GetParam()), "InvalidData: CD image: invalid primary descriptor");
        // No fallback to the raw layout once the cooked one matched.
        EXPECT_EQ(open_error(raw_mode1(iso.build()), GetParam()), "InvalidData: CD image: invalid primary descriptor");
    }
}

TEST_P(IsoBothReaders, LookupFailures) {
    const bool host = GetParam();
    for (const char* name : {"", ".", "..", "MOVIES/INTRO.SMK", "a\\b", "c:x"})
        EXPECT_EQ(lookup_error(two_files(), name, host), "InvalidData: CD image: expected root filename") << name;
    EXPECT_EQ(lookup_error(two_files(), "INTRO.SMK;1", host), "NotFound: CD image: missing INTRO.SMK;1");
    EXPECT_EQ(lookup_error(two_files(), "INTRO", host), "NotFound: CD image: missing INTRO");

    IsoBuilder folder;
    folder.record({"MOVIES", 30, 2048, 0x02});
    EXPECT_EQ(lookup_error(folder, "movies", host), "InvalidData: CD image: directory/multi-extent file unsupported");
    IsoBuilder pieces;
    pieces.record({"BIG.SMK;1", 30, 2048, 0x80});
    EXPECT_EQ(lookup_error(pieces, "big.smk", host), "InvalidData: CD image: directory/multi-extent file unsupported");

    IsoBuilder short_record = two_files();
    short_record.raw_directory_tail = std::string(1, '\x21');  // 33 bytes
    EXPECT_EQ(lookup_error(short_record, "missing", host), "InvalidData: CD image: invalid directory record");
    IsoBuilder long_name;
    long_name.raw_directory_tail = std::string("\x22") + std::string(31, '\0') + "\x02" + "A";  // 34 < 33 + 2
    EXPECT_EQ(lookup_error(long_name, "missing", host), "InvalidData: CD image: invalid filename length");

    IsoBuilder too_large;
    too_large.root_size = kMaxRootDirectory + 1;
    EXPECT_EQ(lookup_error(too_large, "x", host), "InvalidData: CD image: root directory too large");
}

// Zero bytes everywhere: a directory sector at any number reads as padding.
class EndlessZeros final : public ImageReader {
public:
    kelva_base::Status seek(std::uint64_t) override { return {}; }
    kelva_base::Status read_exact(std::span<std::uint8_t> out) override {
        std::fill(out.begin(), out.end(), 0);
        return {};
    }
};

TEST(IsoImage, RootSectorsPastTheLastNumberOverflow) {
    EndlessZeros zeros;
    IsoImage iso{&zeros, 2048, 0, 0xFFFFFFFF, 2048};
    EXPECT_EQ(read_iso_directory(iso, "x").error().kind(), "NotFound");
    iso.root_size = 2049;
    EXPECT_EQ(read_iso_directory(iso, "x").error().message(), "CD extent overflow");
    // Exactly 16 MiB is still read.
    iso.root_sector = 0;
    iso.root_size = kMaxRootDirectory;
    EXPECT_EQ(read_iso_directory(iso, "x").error().kind(), "NotFound");
}

TEST_P(IsoBothReaders, TheDirectoryEndsAtItsSizeNotAtTheSector) {
    // A valid-looking record past root_size is not read.
    IsoBuilder iso;
    iso.file("A.BIN;1", 20, "a");
    iso.record({"HIDDEN.BIN;1", 21, 1, 0});
    iso.root_size = 34 * 2 + 40;  // ".", ".." and A.BIN;1 only
    EXPECT_EQ(lookup_error(iso, "a.bin", GetParam()), "ok");
    EXPECT_EQ(lookup_error(iso, "hidden.bin", GetParam()), "NotFound: CD image: missing hidden.bin");
    iso.root_size = 34 * 2 + 40 + 1;  // the next record starts inside but runs past the size
    EXPECT_EQ(lookup_error(iso, "hidden.bin", GetParam()), "InvalidData: CD image: invalid directory record");
}

TEST_P(IsoBothReaders, RecordsSpanSectorsAndBadNamesNeverMatch) {
    IsoBuilder iso;
    for (int i = 0; i < 80; ++i) iso.record({"FILE" + std::to_string(i) + ".DAT;1", 100u + i, 10u + i, 0});
    iso.record({std::string("\xFF\xFEX.BIN;1"), 200, 5, 0});
    const std::string image = iso.build();
    Image reader(image, GetParam());
    auto opened = open_iso_image(reader.reader()).value();
    EXPECT_GT(opened.root_size, 2048u);
    EXPECT_EQ(read_iso_directory(opened, "file79.dat").value().start_sector, 179u);
    EXPECT_EQ(read_iso_directory(opened, "FILE0.DAT").value().size, 10u);
    EXPECT_EQ(read_iso_directory(opened, "\xFF\xFEX.BIN").error().kind(), "NotFound");
}

INSTANTIATE_TEST_SUITE_P(Readers, IsoBothReaders, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "HostFile" : "RangeReader"; });

TEST(IsoImage, ReaderFailuresPassThrough) {
    MemorySource source;
    const std::string bytes = two_files().build();
    source.add("disc/game.gog", bytes);
    RangeImageReader reader(kelva_assets::source::OriginalRangeReader(source, "disc/game.gog", bytes.size(), false));
    auto iso = open_iso_image(reader).value();
    auto extent = read_iso_directory(iso, "intro.smk").value();
    ASSERT_TRUE(cd_file_range(extent, reader, 0, 10).ok());
    source.failing = true;
    EXPECT_EQ(read_iso_directory(iso, "intro.smk").error().message(), "source unavailable");
    EXPECT_EQ(cd_file_range(extent, reader, 3000, 10).error().message(), "source unavailable");
    // A short image fails as the reader's short read.
    source.failing = false;
    MemorySource cut;
    cut.add_sized("disc/game.gog", bytes.substr(0, 20 * 2048 + 100), bytes.size());
    RangeImageReader short_reader(kelva_assets::source::OriginalRangeReader(cut, "disc/game.gog", bytes.size(), false));
    EXPECT_EQ(cd_file_range(extent, short_reader, 0, 200).error().message(), "unexpected end of file");
}

TEST(IsoImage, ARangeIsOneReadOfTheCoveringSectors) {
    MemorySource source;
    source.add("disc/game.gog", raw_mode1(two_files().build()));
    auto stream = kelva_assets::source::open_original_range_reader(source, "disc/game.gog").value();
    // Unchunked: each fetch is exactly one read request.
    RangeImageReader reader(kelva_assets::source::OriginalRangeReader(source, "disc/game.gog", stream.size(), false));
    auto iso = open_iso_image(reader).value();
    auto extent = read_iso_directory(iso, "intro.smk").value();
    source.fetches.clear();
    auto got = cd_file_range(extent, reader, 2047, 2).value();
    ASSERT_EQ(source.fetches.size(), 1u);
    // From sector 20's user byte 2047 the read covers sector 20's payload and
    // trailer (288), sector 21's header (16), then one byte: 304 raw bytes skipped.
    EXPECT_EQ(source.fetches[0], (std::pair<std::uint64_t, std::uint64_t>{16 + 2352 * 20, 2352 + 1}));
    const std::string file = pattern(5000, 1);
    EXPECT_EQ(std::string(got.begin(), got.end()), file.substr(2047, 2));
}

TEST(CdFileReader, StreamsTheFileInBoundedSlices) {
    kelva_fixtures::TempDir dir;
    IsoBuilder iso;
    const std::string big = pattern(200000, 3);
    iso.file("MOVIE.SMK;1", 40, big);
    kelva_fixtures::write_file(dir / "game.gog", raw_mode1(iso.build()));
    auto file = HostImageFile::open(dir / "game.gog").value();
    auto opened = open_iso_image(file).value();
    auto extent = read_iso_directory(opened, "movie.smk").value();
    CdFileReader stream(extent, std::move(file));
    std::vector<std::uint8_t> buffer(100000);
    EXPECT_EQ(stream.read(buffer).value(), 65536u);
    EXPECT_EQ(stream.read(std::span<std::uint8_t>(buffer).first(10)).value(), 10u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 10), big.substr(65536, 10));
    auto rest = stream.read_to_end().value();
    EXPECT_EQ(std::string(rest.begin(), rest.end()), big.substr(65546));
    EXPECT_EQ(stream.read(buffer).value(), 0u);
    EXPECT_EQ(stream.position(), big.size());
}
