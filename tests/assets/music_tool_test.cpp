// labels: disc tool
// The music export on a disc made by xorriso and sox, its WAVE files checked
// by sox and ffprobe.
#include <gtest/gtest.h>

#include "assets/disc/music.hpp"
#include "fixtures/disc_writer.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/install_layout.hpp"
#include "fixtures/tools.hpp"
#include "fixtures/world_ini_writer.hpp"

namespace fs = std::filesystem;
using kelva_assets::install::GameInstall;
using kelva_fixtures::run_command;

namespace {

// Writes through to the cache folder and keeps the order of the writes.
class Recorded final : public kelva_assets::source::ExportOutput {
public:
    explicit Recorded(kelva_assets::source::CacheFolder cache) : cache_(std::move(cache)) {}
    std::optional<kelva_assets::source::ByteBuffer> read(std::string_view p) const override { return cache_.read(p); }
    bool exists(std::string_view p) const override { return cache_.exists(p); }
    kelva_base::Status remove(std::string_view p) override { return cache_.remove(p); }
    kelva_base::Status write(std::string_view p, kelva_base::Bytes b) override {
        written.emplace_back(p);
        return cache_.write(p, b);
    }
    std::vector<std::string> written;

private:
    kelva_assets::source::CacheFolder cache_;
};

}  // namespace

TEST(MusicExportWithTools, TracksAreWaveFilesOfTheSourceSamples) {
    KELVA_REQUIRE_TOOL("xorriso");
    KELVA_REQUIRE_TOOL("sox");
    KELVA_REQUIRE_TOOL("ffprobe");
    kelva_fixtures::TempDir dir;
    kelva_fixtures::InstallBuilder builder(dir / "store");
    kelva_fixtures::make_install_layout(builder.root());
    kelva_fixtures::WorldIniWriter worlds;
    worlds.lines().section("world");
    worlds.value("world_redbook", 1, "3").value("world_redbook", 2, "3").value("world_redbook", 5, "7");
    worlds.lines().section("worlds");
    worlds.world(1, "maps\\A.KVX", "A.COL").world(2, "maps\\A.KVX", "A.COL").world(5, "maps\\A.KVX", "A.COL");
    worlds.world(9, "maps\\A.KVX", "A.COL");
    builder.file("WORLD.INI", worlds.text()).file("SYSTEM.INI", "[system]\r\nredbook_volume=15\r\n");
    builder.file("MOVIES/INTRO.SMK", "not a movie");
    const auto disc = kelva_fixtures::build_disc(builder.root() / "MOVIES", builder.store(),
                                                 {.rock_ridge = true, .raw = true, .audio_tracks = 6, .seconds = 0.1});
    const GameInstall install{fs::canonical(builder.root())};
    Recorded out(kelva_assets::source::CacheFolder::open(install, dir / "cache").value());
    auto r = kelva_assets::disc::export_music(install, out);
    ASSERT_TRUE(r.ok()) << r.error().chained();
    EXPECT_EQ(out.written, (std::vector<std::string>{"music/02.wav", "music/03.wav", "music/07.wav"}));

    for (std::uint32_t number : {2u, 3u, 7u}) {
        const auto& track = disc.tracks[number - 2];
        const fs::path wav = dir / "cache" / kelva_assets::disc::music_track_path(number);
        const std::uint64_t n = track.end - track.start;
        ASSERT_EQ(fs::file_size(wav), n + 44);
        const std::string bytes = kelva_fixtures::read_file(wav);
        // The samples sox made come first, then the sector padding and pregap silence.
        EXPECT_TRUE(bytes.substr(44, track.pcm.size()) == track.pcm) << number;
        EXPECT_EQ(bytes.find_first_not_of('\0', 44 + track.pcm.size()), std::string::npos);

        auto info = [&](const char* what) {
            auto r = run_command({"sox", "--i", what, wav.string()});
            EXPECT_EQ(r.status, 0) << r.err;
            return r.out.substr(0, r.out.find('\n'));
        };
        EXPECT_EQ(info("-c"), "2");
        EXPECT_EQ(info("-r"), "44100");
        EXPECT_EQ(info("-b"), "16");
        EXPECT_EQ(info("-s"), std::to_string(n / 4));

        auto probe = run_command({"ffprobe", "-v", "error", "-show_entries",
                                  "stream=codec_name,channels,sample_rate,bits_per_sample,duration_ts", "-of",
                                  "default=noprint_wrappers=1", wav.string()});
        ASSERT_EQ(probe.status, 0) << probe.err;
        EXPECT_EQ(probe.out, "codec_name=pcm_s16le\nsample_rate=44100\nchannels=2\nbits_per_sample=16\nduration_ts=" +
                                 std::to_string(n / 4) + "\n");
    }

    // A second run finds the same bytes and leaves the files alone.
    const auto before = fs::last_write_time(dir / "cache" / "music" / "02.wav");
    ASSERT_TRUE(kelva_assets::disc::export_music(install, out).ok());
    EXPECT_EQ(fs::last_write_time(dir / "cache" / "music" / "02.wav"), before);
}
