// labels: disc
#include <gtest/gtest.h>

#include "assets/disc/music.hpp"
#include "engine/log.hpp"
#include "fixtures/disc_writer.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/install_layout.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
using namespace kelva_assets::disc;
using kelva_assets::install::GameInstall;
using kelva_fixtures::MemoryOutput;
using kelva_fixtures::MemorySource;

namespace {

// A world is listed when it has a map and a palette.
std::string world_list(std::initializer_list<std::pair<std::uint32_t, const char*>> worlds) {
    std::string text = "[worlds]\r\n";
    for (const auto& [id, map] : worlds)
        text += "world_map[" + std::to_string(id) + "]=maps\\" + map + ".KVX\r\nworld_palette[" + std::to_string(id) +
                "]=A.COL\r\n";
    return text;
}

const std::string kWorlds = "[world]\r\nworld_redbook[1]=3\r\nworld_redbook[2]=3\r\nworld_redbook[5]=7\r\n" +
                            world_list({{1, "A"}, {2, "B"}, {5, "C"}, {9, "D"}});

MusicSettings settings_of(const std::string& system, const std::string& worlds = kWorlds) {
    MemorySource source;
    source.add("SYSTEM.INI", system).add("WORLD.INI", worlds);
    auto r = music_settings(source);
    EXPECT_TRUE(r.ok()) << r.error().chained();
    return r.ok() ? *r : MusicSettings{};
}

// An install in store/Saltmere with its INI files; the disc goes beside it.
struct Install {
    kelva_fixtures::TempDir store;
    GameInstall install;
    explicit Install(const std::string& system = "[system]\r\nredbook=1\r\n", const std::string& worlds = kWorlds) {
        kelva_fixtures::InstallBuilder builder(store.path());
        kelva_fixtures::make_install_layout(builder.root());
        builder.file("SYSTEM.INI", system).file("WORLD.INI", worlds);
        for (const char* map : {"A", "B", "C", "D"}) builder.file(std::string("maps/") + map + ".KVX", "");
        install.root = fs::canonical(builder.root());
    }
};

// Log records of one target while alive.
struct CapturedLog {
    std::vector<std::string> lines;
    kelva_engine::LogSink previous;
    CapturedLog() {
        previous = kelva_engine::set_log_sink([this](const kelva_engine::LogRecord& r) {
            lines.push_back(std::string(kelva_engine::level_name(r.level)) + " " + std::string(r.target) + " " +
                            std::string(r.message));
        });
    }
    ~CapturedLog() { kelva_engine::set_log_sink(previous); }
};

}  // namespace

TEST(MusicSettings, SwitchAndVolume) {
    struct Case {
        std::string system;
        bool enabled;
        std::int32_t volume;
    };
    const Case cases[] = {
        {"", true, -1},
        {"[system]\nredbook=OFF\nredbook_volume=12\n", false, 12},
        {"[SYSTEM]\nREDBOOK = off\n", false, -1},
        {"[system]\nredbook=0\nredbook_volume=+5\n", false, 5},
        {"[system]\nredbook=no\nredbook_volume=abc\n", true, -1},
        {"[system]\nredbook=1\nredbook_volume=-7\n", true, -7},
        {"[system]\nredbook=\nredbook_volume=\n", true, -1},
        {"[system]\nredbook_volume=2147483648\n", true, -1},
        {"redbook=off\n[system]\n", true, -1},  // outside the section
    };
    for (const auto& c : cases) {
        const MusicSettings s = settings_of(c.system);
        EXPECT_EQ(s.enabled, c.enabled) << c.system;
        EXPECT_EQ(s.volume, c.volume) << c.system;
    }
}

TEST(MusicSettings, WorldTracks) {
    EXPECT_EQ(settings_of("").world_tracks, (std::map<std::uint32_t, std::int32_t>{{1, 3}, {2, 3}, {5, 7}, {9, -1}}));
    const std::string upper = "[WORLD]\nWORLD_REDBOOK[3]=4\nworld_redbook[0]=0\n" + world_list({{0, "A"}, {3, "B"}});
    EXPECT_EQ(settings_of("", upper).world_tracks, (std::map<std::uint32_t, std::int32_t>{{0, 0}, {3, 4}}));

    MemorySource bad;
    bad.add("SYSTEM.INI", "").add("WORLD.INI", "[world]\nworld_redbook[4]=x\n" + world_list({{4, "A"}}));
    auto r = music_settings(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().chained(), "WORLD.INI world_redbook[4]: invalid digit found in string");

    MemorySource no_system;
    no_system.add("WORLD.INI", kWorlds);
    EXPECT_EQ(music_settings(no_system).error().message(), "missing original file SYSTEM.INI");
    MemorySource no_worlds;
    no_worlds.add("system.ini", "");
    EXPECT_EQ(music_settings(no_worlds).error().message(), "missing original file WORLD.INI");
}

TEST(MusicSettings, TrackOfAWorld) {
    Install in("", kWorlds + world_list({{4, "A"}}) + "[world]\r\nworld_redbook[9]=\r\nworld_redbook[4]=-3\r\n");
    EXPECT_EQ(world_music_track(in.install, "5").value(), 7);
    EXPECT_EQ(world_music_track(in.install, "4").value(), -3);
    EXPECT_EQ(world_music_track(in.install, "9").error().message(),
              "world 9: world_redbook : cannot parse integer from empty string");
    EXPECT_FALSE(world_music_track(in.install, "77").ok());

    Install no_track("", world_list({{1, "A"}}));
    EXPECT_EQ(world_music_track(no_track.install, "1").value(), -1);
    Install big("", "[world]\nworld_redbook[1]=99999999999\n" + world_list({{1, "A"}}));
    EXPECT_EQ(world_music_track(big.install, "1").error().message(),
              "world 1: world_redbook 99999999999: number too large to fit in target type");
    kelva_fixtures::TempDir empty;
    EXPECT_EQ(world_music_track(GameInstall{empty.path()}, "1").error().message(), "missing WORLD.INI");
}

TEST(MusicExport, WritesTrackTwoAndEveryWorldsTrackInOrder) {
    EXPECT_EQ(music_track_path(2), "music/02.wav");
    EXPECT_EQ(music_track_path(11), "music/11.wav");
    EXPECT_EQ(music_track_path(123), "music/123.wav");

    Install in;
    const auto disc = kelva_fixtures::synthetic_disc(in.store.path(), 6);
    MemoryOutput out;
    auto r = export_music(in.install, out);
    ASSERT_TRUE(r.ok()) << r.error().chained();
    EXPECT_EQ(out.written, (std::vector<std::string>{"music/02.wav", "music/03.wav", "music/07.wav"}));
    const std::string image = kelva_fixtures::read_file(disc.image);
    for (std::uint32_t t : {2u, 3u, 7u}) {
        const auto& track = disc.tracks[t - 2];
        const auto wav = out.read(music_track_path(t)).value();
        ASSERT_EQ(wav.size(), track.end - track.start + 44);
        EXPECT_TRUE(std::string(wav.begin() + 44, wav.end()) == image.substr(track.start, track.end - track.start)) << t;
    }
}

TEST(MusicExport, OffOrWithoutADiscWritesNothing) {
    {
        Install off("[system]\r\nredbook=Off\r\n");
        kelva_fixtures::synthetic_disc(off.store.path(), 6);
        MemoryOutput out;
        ASSERT_TRUE(export_music(off.install, out).ok());
        EXPECT_TRUE(out.written.empty());
    }
    {
        Install no_disc;
        CapturedLog log;
        MemoryOutput out;
        auto r = export_music(no_disc.install, out);
        ASSERT_TRUE(r.ok()) << r.error().chained();
        EXPECT_TRUE(out.written.empty());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind("WARN kelva_assets::disc no CD cue sheet (game.ins) beside ", 0), 0u) << log.lines[0];
    }
}

TEST(MusicExport, StopsAtTheFirstFailingTrack) {
    {
        // The sheet names an image that is not there.
        Install in;
        kelva_fixtures::synthetic_disc(in.store.path(), 6, 2, "other.gog");
        fs::remove(in.store / "other.gog");
        MemoryOutput out;
        EXPECT_EQ(export_music(in.install, out).error().message(), "missing CD image");
    }
    {
        // Track 7 is not on a disc of tracks 2 to 4: 02 and 03 stay written.
        Install in;
        kelva_fixtures::synthetic_disc(in.store.path(), 3, 2);
        MemoryOutput out;
        EXPECT_EQ(export_music(in.install, out).error().message(), "CD has no track 7");
        EXPECT_EQ(out.written, (std::vector<std::string>{"music/02.wav", "music/03.wav"}));
    }
}
