// labels: disc
#include <gtest/gtest.h>

#include "assets/disc/cd_tracks.hpp"
#include "base/bytes.hpp"
#include "fixtures/disc_writer.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
using namespace kelva_assets::disc;
using kelva_fixtures::cue_time;
using kelva_fixtures::MemoryOutput;
using kelva_fixtures::MemorySource;

namespace {

std::string samples(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + seed * 101) & 0xFF);
    return s;
}

// A data track of 20 sectors, then track 2 (3 sectors, a 1-sector pregap
// before it and before track 3) and track 3 running to the image's end, `tail` bytes past its
// 2 whole sectors.
struct Disc {
    std::string image;
    std::string cue;
    std::string track2, track3;
};

Disc make_disc(const std::string& file_name = "game.gog", std::size_t tail = 0) {
    Disc d;
    d.image = kelva_fixtures::raw_mode1(kelva_fixtures::IsoBuilder().build());
    d.image.resize(20 * 2352, '\0');
    d.image.append(2352, '\0');  // track 2's pregap
    d.track2 = samples(3 * 2352, 2);
    d.image += d.track2;
    d.image.append(2352, '\0');  // track 3's pregap: track 2 ends at its INDEX 00
    d.track3 = samples(2 * 2352 + tail, 3);
    d.image += d.track3;
    d.cue = "FILE \"" + file_name + "\" BINARY\r\nTRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\n" +
            "TRACK 02 AUDIO\r\nINDEX 00 " + cue_time(20) + "\r\nINDEX 01 " + cue_time(21) + "\r\n" +
            "TRACK 03 AUDIO\r\nINDEX 00 " + cue_time(24) + "\r\nINDEX 01 " + cue_time(25) + "\r\n";
    return d;
}

std::string data_of(const std::vector<std::uint8_t>& wav) {
    EXPECT_GE(wav.size(), 44u);
    EXPECT_EQ(kelva_base::load_u32le(&wav[40]), wav.size() - 44);
    EXPECT_EQ(kelva_base::load_u32le(&wav[24]), 44100u);
    EXPECT_EQ(kelva_base::load_u32le(&wav[28]), 176400u);
    EXPECT_EQ(wav[22], 2);
    EXPECT_EQ(wav[32], 4);
    EXPECT_EQ(wav[34], 16);
    return std::string(wav.begin() + 44, wav.end());
}

// Sizes and the first differing byte instead of megabytes of bytes.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    return ::testing::AssertionFailure() << "got " << got.size() << " bytes, want " << want.size()
                                         << "; first difference at " << i;
}

struct OnDisk {
    kelva_fixtures::TempDir dir;
    fs::path cue;
    explicit OnDisk(const Disc& d, const std::string& image_name = "game.gog") {
        cue = dir / "game.ins";
        kelva_fixtures::write_file(cue, d.cue);
        kelva_fixtures::write_file(dir / image_name, d.image);
    }
    std::string error(std::uint32_t track) const {
        auto r = read_cue_track_wav(cue, track);
        return r.ok() ? "ok" : r.error().message();
    }
    std::string prefix(std::uint32_t track) const { return cue.string() + " track " + std::to_string(track) + ": "; }
};

MemorySource indexed(const Disc& d, const std::string& image_key = "disc/game.gog") {
    MemorySource source;
    source.add("SYSTEM.INI", "").add("disc/game.ins", d.cue).add(image_key, d.image);
    return source;
}

std::string export_error(const MemorySource& source, const std::string& path) {
    MemoryOutput out;
    auto r = read_music_track(source, path, out);
    return r.ok() ? "ok" : r.error().message();
}

}  // namespace

TEST(CdTracks, RunTimeReadsTracksFromTheSheetsFolder) {
    const Disc d = make_disc();
    OnDisk disk(d);
    EXPECT_TRUE(same_bytes(data_of(read_cue_track_wav(disk.cue, 2).value()), d.track2));
    EXPECT_TRUE(same_bytes(data_of(read_cue_track_wav(disk.cue, 3).value()), d.track3));
    EXPECT_EQ(disk.error(1), disk.prefix(1) + "CD track 1 is not audio");
    EXPECT_EQ(disk.error(9), disk.prefix(9) + "CD has no track 9");
    EXPECT_EQ(cue_sheet_beside(disk.dir / "Saltmere"), disk.cue);
    EXPECT_EQ(cue_sheet_beside(disk.dir / "elsewhere" / "Saltmere"), std::nullopt);
    EXPECT_EQ(cue_sheet_beside("/"), std::nullopt);
    EXPECT_EQ(cue_sheet_beside("Saltmere"), std::nullopt);
}

TEST(CdTracks, ExportWritesTheTrackNamedByThePath) {
    const Disc d = make_disc();
    const MemorySource source = indexed(d);
    MemoryOutput out;
    ASSERT_TRUE(read_music_track(source, "music/02.wav", out).ok());
    ASSERT_TRUE(read_music_track(source, "music/3.wav", out).ok());
    EXPECT_EQ(out.written, (std::vector<std::string>{"music/02.wav", "music/3.wav"}));
    const auto wav2 = out.read("music/02.wav").value();
    EXPECT_EQ(wav2.size(), d.track2.size() + 44);
    EXPECT_TRUE(same_bytes(data_of(wav2), d.track2));
    EXPECT_TRUE(same_bytes(data_of(out.read("music/3.wav").value()), d.track3));

    // The sheet may spell the image in another case; the index lookup ignores it.
    const Disc upper = make_disc("GAME.GOG");
    EXPECT_EQ(export_error(indexed(upper), "music/07.wav"), "CD has no track 7");
    EXPECT_EQ(export_error(indexed(upper), "music/02.wav"), "ok");
}

TEST(CdTracks, ExportFailures) {
    const Disc d = make_disc();
    const MemorySource source = indexed(d);
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"music/intro.wav", "invalid digit found in string"},
        {"music/.wav", "invalid digit found in string"},  // ".wav" is its own stem
        {"music/", "invalid music track"},
        {"", "invalid music track"},
        {"music/4294967296.wav", "number too large to fit in target type"},
        {"music/-2.wav", "invalid digit found in string"},
        {"music/01.wav", "CD track 1 is not audio"},
    };
    for (const auto& c : cases) EXPECT_EQ(export_error(source, c.path), c.message) << c.path;

    MemorySource no_sheet;
    EXPECT_EQ(export_error(no_sheet, "music/02.wav"), "missing original file disc/game.ins");
    MemorySource no_image;
    no_image.add("disc/game.ins", d.cue);
    EXPECT_EQ(export_error(no_image, "music/02.wav"), "missing CD image");
    // The image's name stays inside the index's disc folder.
    for (const char* name : {"../game.gog", "sub/../../x", "c:game.gog", ""}) {
        const Disc odd = make_disc(name);
        EXPECT_NE(export_error(indexed(odd), "music/02.wav"), "ok") << name;
    }
    EXPECT_EQ(export_error(indexed(make_disc("..\\SYSTEM.INI")), "music/02.wav"), "invalid asset path disc/../SYSTEM.INI");

    // A track whose sheet end lies past the image fails before reading.
    MemorySource cut;
    cut.add("disc/game.ins", d.cue).add("disc/game.gog", d.image.substr(0, 23 * 2352));
    EXPECT_EQ(export_error(cut, "music/02.wav"), "CD track 2: invalid byte range");
    EXPECT_EQ(export_error(cut, "music/03.wav"), "CD track 3: invalid byte range");
    Disc backwards = d;
    backwards.cue = "FILE \"game.gog\" BINARY\nTRACK 2 AUDIO\nINDEX 01 00:00:10\nTRACK 3 AUDIO\nINDEX 01 00:00:05\n";
    EXPECT_EQ(export_error(indexed(backwards), "music/02.wav"), "CD track 2: invalid byte range");
}

TEST(CdTracks, RunTimeFailuresCarryTheSheetAndTrack) {
    const Disc d = make_disc();
    {
        Disc backwards = d;
        backwards.cue = "FILE \"game.gog\" BINARY\nTRACK 2 AUDIO\nINDEX 01 00:00:10\nTRACK 3 AUDIO\nINDEX 01 00:00:05\n";
        OnDisk disk(backwards);
        EXPECT_EQ(disk.error(2), disk.prefix(2) + "track ends before it starts");
    }
    {
        Disc cut = d;
        cut.image.resize(23 * 2352);
        OnDisk disk(cut);
        EXPECT_EQ(disk.error(2), disk.prefix(2) + "unexpected end of file");
        // Open-ended, starting past the image's end.
        EXPECT_EQ(disk.error(3), disk.prefix(3) + "track ends before it starts");
    }
    {
        OnDisk disk(d, "other.gog");
        EXPECT_EQ(disk.error(2), disk.prefix(2) + "No such file or directory");
    }
    kelva_fixtures::TempDir empty;
    auto missing = read_cue_track_wav(empty / "game.ins", 2);
    EXPECT_EQ(missing.error().message(), (empty / "game.ins").string() + " track 2: No such file or directory");
}

TEST(CdTracks, RunTimeRefusesFileNamesThatLeaveTheFolder) {
    for (const std::string name : {"", ".", "..", "../game.gog", "sub/game.gog", "sub\\game.gog", "c:game.gog"}) {
        const Disc d = make_disc(name);
        OnDisk disk(d);
        fs::create_directories(disk.dir / "sub");
        kelva_fixtures::write_file(disk.dir / "sub" / "game.gog", d.image);
        EXPECT_EQ(disk.error(2), disk.prefix(2) + "cue FILE name is not a plain file name: \"" +
                                     (name == "sub\\game.gog" ? std::string("sub\\\\game.gog") : name) + "\"")
            << name;
    }
    // A name with blanks is a plain name.
    OnDisk blanks(make_disc("my game.gog"), "my game.gog");
    EXPECT_EQ(blanks.error(2), "ok");
}

TEST(CdTracks, ATrackEndingWithTheImageKeepsWholeFrames) {
    for (std::size_t tail : {1u, 2u, 3u, 4u, 5u}) {
        const Disc d = make_disc("game.gog", tail);
        const std::string whole = d.track3.substr(0, d.track3.size() / 4 * 4);
        OnDisk disk(d);
        EXPECT_TRUE(same_bytes(data_of(read_cue_track_wav(disk.cue, 3).value()), whole)) << tail;
        MemoryOutput out;
        ASSERT_TRUE(read_music_track(indexed(d), "music/03.wav", out).ok());
        EXPECT_TRUE(same_bytes(data_of(out.read("music/03.wav").value()), whole));
    }
}
