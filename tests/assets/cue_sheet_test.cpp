// labels: disc
#include <gtest/gtest.h>

#include <string>

#include "assets/disc/cue_sheet.hpp"

using kelva_assets::disc::CueTrackRange;
using kelva_assets::disc::parse_cue_sheet;

namespace {

const std::string kSheet =
    "FILE \"game.gog\" BINARY\n"
    "  TRACK 01 MODE1/2352\n"
    "    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n"
    "    INDEX 00 10:02:00\n"
    "    INDEX 01 10:04:00\n"
    "  TRACK 03 AUDIO\n"
    "    INDEX 00 12:00:00\n"
    "    INDEX 01 12:02:00\n";

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string error_of(const std::string& text, std::uint32_t track, bool audio = true) {
    auto r = parse_cue_sheet(text, track, audio);
    return r.ok() ? "ok" : r.error().message();
}

}  // namespace

TEST(CueSheet, TrackRangesOfTheExampleSheet) {
    for (const std::string& text : {kSheet, with_crlf(kSheet)}) {
        EXPECT_EQ(parse_cue_sheet(text, 2, true).value(), (CueTrackRange{"game.gog", 106545600, 127008000}));
        EXPECT_EQ(parse_cue_sheet(text, 3, true).value(), (CueTrackRange{"game.gog", 54150u * 2352, std::nullopt}));
        EXPECT_EQ(parse_cue_sheet(text, 1, false).value(), (CueTrackRange{"game.gog", 0, 45150u * 2352}));
        EXPECT_EQ(error_of(text, 1), "CD track 1 is not audio");
        EXPECT_EQ(error_of(text, 2, false), "CD track 2 is not data");
        EXPECT_EQ(error_of(text, 4), "CD has no track 4");
    }
}

TEST(CueSheet, LowerCaseBlanksInNamesAndIgnoredCommands) {
    const std::string text =
        "rem a comment\n\tfile \"My Game.bin\"   binary  \ncatalog 1\ntrack +2 audio\npregap 00:02:00\n"
        "index 1 0:2:0 trailing words\n";
    EXPECT_EQ(parse_cue_sheet(text, 2, true).value(), (CueTrackRange{"My Game.bin", 150u * 2352, std::nullopt}));
    // An empty quoted name is kept as it is: refusing it is the callers' business.
    EXPECT_EQ(parse_cue_sheet("FILE \"\" BINARY\nTRACK 2 AUDIO\nINDEX 01 00:00:01\n", 2, true).value().file, "");
}

TEST(CueSheet, IndexNumbersDecideWhatAnIndexSets) {
    // INDEX xx sets the first index only; later INDEX 01 lines replace earlier ones.
    const std::string text =
        "FILE \"a\" BINARY\nTRACK 2 AUDIO\nINDEX xx 00:02:00\nINDEX 01 00:03:00\nINDEX +001 00:04:00\n"
        "TRACK 3 AUDIO\nINDEX xx 00:10:00\nTRACK 4 AUDIO\nINDEX 01 00:20:00\n";
    EXPECT_EQ(parse_cue_sheet(text, 2, true).value(), (CueTrackRange{"a", 300u * 2352, 750u * 2352}));
    EXPECT_EQ(error_of(text, 3), "CD track 3 has no INDEX 01");
    // A track whose next entry has no index at all runs open-ended.
    EXPECT_FALSE(parse_cue_sheet("FILE \"a\" BINARY\nTRACK 2 AUDIO\nINDEX 01 00:00:00\nTRACK 3 AUDIO\n", 2, true)
                     .value()
                     .end);
    // The first of two equal numbers is used; its end comes from the entry after it in the file.
    const std::string twice =
        "FILE \"a\" BINARY\nTRACK 2 AUDIO\nINDEX 01 00:00:10\nTRACK 5 AUDIO\nINDEX 01 00:00:20\n"
        "TRACK 2 AUDIO\nINDEX 01 00:00:30\n";
    EXPECT_EQ(parse_cue_sheet(twice, 2, true).value(), (CueTrackRange{"a", 10u * 2352, 20u * 2352}));
    // A TRACK line may come before the FILE line.
    EXPECT_EQ(parse_cue_sheet("TRACK 2 AUDIO\nFILE \"a\" BINARY\nINDEX 01 00:00:01\n", 2, true).value().start, 2352u);
}

TEST(CueSheet, FailureTexts) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"FILE game.bin BINARY\n", "cue FILE line without quoted name: FILE game.bin BINARY"},
        {"  FILE \"game.bin BINARY  \r\n", "cue FILE line without quoted name: FILE \"game.bin BINARY"},
        {"FILE\n", "cue FILE line without quoted name: FILE"},
        {"FILE \"a\" WAVE\n", "only cue sheets with one BINARY file are supported"},
        {"FILE \"a\" MOTOROLA\n", "only cue sheets with one BINARY file are supported"},
        {"FILE \"a\" BINARY extra\n", "only cue sheets with one BINARY file are supported"},
        {"FILE \"a\"\n", "only cue sheets with one BINARY file are supported"},
        {"FILE \"a\" BINARY\nFILE \"b\" BINARY\n", "only cue sheets with one BINARY file are supported"},
        {"TRACK\n", "bad cue TRACK line: TRACK"},
        {"TRACK two AUDIO\n", "bad cue TRACK line: TRACK two AUDIO"},
        {"TRACK 4294967296 AUDIO\n", "bad cue TRACK line: TRACK 4294967296 AUDIO"},
        {"TRACK -1 AUDIO\n", "bad cue TRACK line: TRACK -1 AUDIO"},
        {"INDEX 01 00:00:00\n", "bad cue INDEX line: INDEX 01 00:00:00"},
        {"TRACK 2 AUDIO\nINDEX 01\n", "bad cue INDEX line: INDEX 01"},
        {"TRACK 2 AUDIO\nINDEX 01 00:60:00\n", "bad cue INDEX line: INDEX 01 00:60:00"},
        {"TRACK 2 AUDIO\nINDEX 01 00:00:75\n", "bad cue INDEX line: INDEX 01 00:00:75"},
        {"TRACK 2 AUDIO\nINDEX 01 00:00:00:00\n", "bad cue INDEX line: INDEX 01 00:00:00:00"},
        {"TRACK 2 AUDIO\nINDEX 01 00:00\n", "bad cue INDEX line: INDEX 01 00:00"},
        {"TRACK 2 AUDIO\nINDEX 01 00::00\n", "bad cue INDEX line: INDEX 01 00::00"},
        {"TRACK 2 AUDIO\nINDEX 01 -1:00:00\n", "bad cue INDEX line: INDEX 01 -1:00:00"},
        // A time whose byte offset cannot be counted in 64 bits describes no disc.
        {"TRACK 2 AUDIO\nINDEX 01 18446744073709551615:00:00\n",
         "bad cue INDEX line: INDEX 01 18446744073709551615:00:00"},
        {"TRACK 2 AUDIO\nINDEX 01 1743016506133:00:00\n", "bad cue INDEX line: INDEX 01 1743016506133:00:00"},
        {"TRACK 2 AUDIO\nINDEX 01 00:00:00\n", "cue sheet names no file"},
        {"", "cue sheet names no file"},
        {"FILE \"a\" BINARY\n", "CD has no track 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text, 2), c.message) << c.text;
}

TEST(CueSheet, TheLargestCountableTimeIsAccepted) {
    // floor((2^64 - 1) / 2352) frames is the last whose byte offset fits.
    const std::uint64_t max_frames = UINT64_MAX / 2352;
    const std::uint64_t minutes = max_frames / 4500;
    const std::uint64_t rest = max_frames % 4500;
    const std::string time = std::to_string(minutes) + ":" + std::to_string(rest / 75) + ":" + std::to_string(rest % 75);
    auto r = parse_cue_sheet("FILE \"a\" BINARY\nTRACK 2 AUDIO\nINDEX 01 " + time + "\n", 2, true);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->start, max_frames * 2352);
}
