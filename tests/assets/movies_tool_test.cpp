// labels: startupart assets tool
// ffmpeg's decode of each exported movie agrees with the exported sound, and jq reads the documents.
#include <gtest/gtest.h>

#include "assets/movie_fixture.hpp"
#include "assets/startup/movies.hpp"
#include "fixtures/disc_writer.hpp"

using namespace kelva_assets::startup;
using namespace movie_fixture;
using kelva_fixtures::run_command;

namespace {

// The data chunk of our WAVE file: its length at byte 40, the samples from 44 (a pad byte may follow).
std::string wav_samples(const std::string& wav) {
    if (wav.size() < 44) return {};
    const auto* b = reinterpret_cast<const unsigned char*>(wav.data()) + 40;
    const std::size_t length = b[0] | (b[1] << 8) | (b[2] << 16) | (std::size_t{b[3]} << 24);
    return wav.substr(44, length);
}

void expect_export_agrees(const MovieInstall& in, const std::string& n, const char* format) {
    const fs::path movie = in.cache / ("movies/" + n + ".smk");
    auto pcm = run_command({"ffmpeg", "-v", "error", "-i", movie.string(), "-map", "0:a:0", "-f", format, "-"});
    ASSERT_EQ(pcm.status, 0) << pcm.err;
    const std::string ours = wav_samples(in.cached(n + ".wav"));
    ASSERT_FALSE(ours.empty());
    EXPECT_TRUE(pcm.out == ours) << "movie " << n << ": ffmpeg " << pcm.out.size() << " bytes, ours " << ours.size();

    auto jq = run_command({"jq", "-e",
                           "[.definition.name, .frames, .frame_micros, .has_audio, .font.line_height] | "
                           "(.[0] | type == \"string\") and (.[1] == 3) and (.[2] > 0) and .[3] and (.[4] > 0)",
                           (in.cache / ("movies/" + n + ".movie")).string()});
    EXPECT_EQ(jq.status, 0) << jq.out << jq.err;
}

TEST(MovieExportTools, SoundMatchesFfmpegFromInstallAndCd) {
    KELVA_REQUIRE_TOOL("ffmpeg");
    KELVA_REQUIRE_TOOL("jq");
    {
        MovieInstall in("", menu_with_actions({301, 302}));
        in.file("INTRO.SMK", sounding_bytes());
        const auto mono = menu_movie({track(11025, false, false, false)});
        in.file("END.SMK", text_of(kelva_fixtures::write_smacker_movie(mono)));
        const auto done = export_movies({in.root}, in.cache.path());
        ASSERT_TRUE(done.ok()) << done.error().chained();
        expect_export_agrees(in, "0", "s16le");
        expect_export_agrees(in, "1", "u8");
    }
    {
        MovieInstall in("D:\\", menu_with_actions({301}));
        kelva_fixtures::IsoBuilder iso;
        iso.file("INTRO.SMK;1", 30, sounding_bytes());
        kelva_fixtures::write_file(in.store / "game.gog", iso.build());
        const auto done = export_movies({in.root}, in.cache.path());
        ASSERT_TRUE(done.ok()) << done.error().chained();
        expect_export_agrees(in, "0", "s16le");
    }
}

TEST(MovieExportTools, FromADiscMadeByXorriso) {
    KELVA_REQUIRE_TOOL("ffmpeg");
    KELVA_REQUIRE_TOOL("jq");
    KELVA_REQUIRE_TOOL("xorriso");
    KELVA_REQUIRE_TOOL("sox");
    MovieInstall in("E:/", menu_with_actions({301}));
    kelva_fixtures::TempDir content;
    kelva_fixtures::write_file(content / "INTRO.SMK", sounding_bytes());
    kelva_fixtures::build_disc(content.path(), in.store.path(), {});  // raw Mode 1 data track, two audio tracks
    const auto done = export_movies({in.root}, in.cache.path());
    ASSERT_TRUE(done.ok()) << done.error().chained();
    EXPECT_EQ(in.cached("0.smk"), sounding_bytes());
    expect_export_agrees(in, "0", "s16le");
}

}  // namespace
