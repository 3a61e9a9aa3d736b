// labels: startupart assets
#include <gtest/gtest.h>

#include "assets/startup/movies.hpp"
#include "assets/movie_fixture.hpp"
#include "fixtures/disc_writer.hpp"
#include "media/wav.hpp"

using namespace kelva_assets::startup;

namespace {

using namespace movie_fixture;

TEST(MovieExport, WritesMoviesSoundAndDocuments) {
    MovieInstall in("", menu_with_actions({301, 302, 301, 7}));
    in.file("INTRO.SMK", sounding_bytes());
    in.file("END.SMK", silent_bytes());
    fs::create_directories(in.cache / "movies");
    kelva_fixtures::write_file(in.cache / "movies/1.wav", "left from before");

    const auto done = export_movies({in.root}, in.cache.path());
    ASSERT_TRUE(done.ok()) << done.error().chained();
    EXPECT_EQ(in.cached("0.smk"), sounding_bytes());
    EXPECT_EQ(in.cached("1.smk"), silent_bytes());
    const auto pcm = written_pcm(sounding_movie(), 0);
    ASSERT_FALSE(pcm.empty());
    EXPECT_EQ(in.cached("0.wav"), text_of(*kelva_media::pcm_to_wav(pcm, 22050, 2, 16)));
    EXPECT_EQ(in.cached("1.wav"), "left from before");

    const std::string doc = in.cached("0.movie");
    const std::string head =
        R"({"definition":{"name":"INTRO.SMK","keys":[1,3],"subtitles":[{"always":true,"start":1,"stop":2,)"
        R"("text":"Long ago"}]},"frames":3,"frame_micros":100000,"has_audio":true,"font":{"start":32,)";
    EXPECT_EQ(doc.substr(0, head.size()), head);
    EXPECT_EQ(in.cached("1.movie").substr(0, 58), R"({"definition":{"name":"END.SMK","keys":[],"subtitles":[]},)");
    EXPECT_NE(in.cached("1.movie").find(R"("has_audio":false)"), std::string::npos);

    // A second run rewrites nothing.
    const auto before = fs::last_write_time(in.cache / "movies/0.smk");
    ASSERT_TRUE(export_movies({in.root}, in.cache.path()).ok());
    EXPECT_EQ(fs::last_write_time(in.cache / "movies/0.smk"), before);
}

TEST(MovieExport, PageWithoutMovieItemsLeavesAnEmptyFolder) {
    MovieInstall in("", menu_with_actions({300, 306}));
    ASSERT_TRUE(export_movies({in.root}, in.cache.path()).ok());
    EXPECT_TRUE(fs::is_directory(in.cache / "movies"));
    EXPECT_TRUE(fs::is_empty(in.cache / "movies"));
}

TEST(MovieExport, AudioOnlyOnALaterTrackHasNoFirstTrack) {
    MovieInstall in("", menu_with_actions({301}));
    const auto later_track_only = menu_movie({{{}, track(11025, false, false, false)}});
    in.file("INTRO.SMK", text_of(kelva_fixtures::write_smacker_movie(later_track_only)));
    const auto done = export_movies({in.root}, in.cache.path());
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().chained(), "movie INTRO.SMK: audio export: no first audio track");
    EXPECT_FALSE(fs::exists(in.cache / "movies/0.movie"));
}

TEST(MovieSource, AnimationDriveChoosesTheFolder) {
    struct Case {
        std::string drive;
        std::string expected;  // index name, "cd" for the image, or the failure
    };
    const Case cases[] = {
        {"", "INTRO.SMK"},
        {"MOVIES", "MOVIES/INTRO.SMK"},
        {"MOVIES\\", "MOVIES/INTRO.SMK"},
        {"MOVIES/", "MOVIES/INTRO.SMK"},
        {"MOVIES\\\\", "MOVIES/INTRO.SMK"},
        {"D:\\", "cd"},
        {"d:/", "cd"},
        {"E:\\/\\", "cd"},
        {"D:", "movie INTRO.SMK: animation_drive D:: only the CD root is supported"},
        {"D:\\MOVIES", "movie INTRO.SMK: animation_drive D:\\MOVIES: only the CD root is supported"},
        {"C:MOVIES", "movie INTRO.SMK: animation_drive C:MOVIES: only the CD root is supported"},
        {"1:\\", "movie INTRO.SMK: animation_drive 1:\\: only the CD root is supported"},
    };
    for (const Case& c : cases) {
        MovieInstall in(c.drive);
        in.file("INTRO.SMK", silent_bytes());
        in.file("MOVIES/INTRO.SMK", silent_bytes());
        kelva_fixtures::IsoBuilder iso;
        iso.file("INTRO.SMK;1", 30, silent_bytes());
        kelva_fixtures::write_file(in.store / "game.gog", iso.build());
        auto index = in.index();
        auto r = resolve_movie(index, 0);
        if (c.expected.find(':') != std::string::npos) {
            ASSERT_FALSE(r.ok()) << c.drive;
            EXPECT_EQ(r.error().message(), c.expected);
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.drive << ": " << r.error().chained();
        if (c.expected == "cd") {
            const auto* on_disc = std::get_if<DiscMovie>(&r->location);
            ASSERT_NE(on_disc, nullptr) << c.drive;
            EXPECT_EQ(on_disc->image, "disc/game.gog");
            EXPECT_EQ(on_disc->extent.size, silent_bytes().size());
        } else {
            EXPECT_EQ(std::get<InstallMovie>(r->location), (InstallMovie{c.expected, silent_bytes().size()}))
                << c.drive;
        }
    }
}

TEST(MovieSource, FromTheCdImage) {
    MovieInstall in("D:\\", menu_with_actions({301}));
    kelva_fixtures::IsoBuilder iso;
    iso.file("INTRO.SMK;1", 30, sounding_bytes());
    kelva_fixtures::write_file(in.store / "game.gog", iso.build());

    auto located = movie_source(in.root, 0);
    ASSERT_TRUE(located.ok()) << located.error().chained();
    EXPECT_EQ(std::get<MovieOnDisc>(located->location),
              (MovieOnDisc{fs::canonical(in.store.path()) / "game.gog", "INTRO.SMK"}));
    EXPECT_EQ(located->movie.frames, 3u);
    EXPECT_TRUE(located->movie.has_audio);
    auto stream = open_movie_source(located->location);
    ASSERT_TRUE(stream.ok()) << stream.error().chained();
    auto bytes = (*stream)->read_to_end();
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(text_of(*bytes), sounding_bytes());

    const auto done = export_movies({in.root}, in.cache.path());
    ASSERT_TRUE(done.ok()) << done.error().chained();
    EXPECT_EQ(in.cached("0.smk"), sounding_bytes());
    EXPECT_EQ(in.cached("0.wav"), text_of(*kelva_media::pcm_to_wav(written_pcm(sounding_movie(), 0), 22050, 2, 16)));

    // Ranges stop at the file's extent, not at the image's end.
    auto index = in.index();
    auto resolved = resolve_movie(index, 0);
    ASSERT_TRUE(resolved.ok());
    const auto size = sounding_bytes().size();
    auto tail = read_movie_range(resolved->location, index, size - 4, 4);
    ASSERT_TRUE(tail.ok());
    EXPECT_EQ(text_of(*tail), sounding_bytes().substr(size - 4));
    auto past = read_movie_range(resolved->location, index, size - 4, 5);
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error().message(), "CD file: range outside payload");
}

TEST(MovieSource, RefusedMovies) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string keys;
        std::uint32_t index;
        std::string message;
    };
    const auto made = [](kelva_fixtures::SmackerMovie m) { return text_of(kelva_fixtures::write_smacker_movie(m)); };
    const Case cases[] = {
        {"index beyond the definitions", silent_bytes(), "1", 2, "movie: MENU.INI definition 2 missing"},
        {"full height", made(menu_movie({}, 480, 0)), "1", 0, "movie INTRO.SMK: unsupported viewport/frame count"},
        {"not doubled", made(menu_movie({}, 240, 0)), "1", 0, "movie INTRO.SMK: unsupported viewport/frame count"},
        {"skip point past the end", silent_bytes(), "1, 4", 0, "movie INTRO.SMK: invalid skip points"},
        {"no movie header", std::string(200, 'x'), "1", 0, "SMK: missing or invalid header"},
        {"shorter than a header", std::string(103, 'x'), "1", 0, "INTRO.SMK: range outside original file"},
    };
    for (const Case& c : cases) {
        MovieInstall in("", menu_with_actions({301}, c.keys));
        in.file("INTRO.SMK", c.bytes);
        auto r = movie_source(in.root, c.index);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().message(), c.message) << c.what;
    }
    MovieInstall absent;
    auto r = movie_source(absent.root, 0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "missing original file INTRO.SMK");
}

TEST(MovieSource, OpeningFailuresNameWhatWasOpened) {
    kelva_fixtures::TempDir dir;
    auto plain = open_movie_source(MovieFile{dir / "gone.smk"});
    ASSERT_FALSE(plain.ok());
    EXPECT_EQ(plain.error().message(), "movie: " + (dir / "gone.smk").string());
    auto member = open_movie_source(MovieOnDisc{dir / "game.gog", "INTRO.SMK"});
    ASSERT_FALSE(member.ok());
    EXPECT_EQ(member.error().message(), "movie INTRO.SMK: " + (dir / "game.gog").string());
    kelva_fixtures::IsoBuilder iso;
    iso.file("OTHER.SMK;1", 30, "x");
    kelva_fixtures::write_file(dir / "game.gog", iso.build());
    auto missing = open_movie_source(MovieOnDisc{dir / "game.gog", "INTRO.SMK"});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "CD image: missing INTRO.SMK");
}

TEST(MovieAudioCollection, TracksAsSelected) {
    const auto m = menu_movie({track(22050, false, false, false), {}, track(44100, true, true, true)});
    const auto bytes = kelva_fixtures::write_smacker_movie(m);
    auto all = extract_movie_audio(bytes, 0x7F);
    ASSERT_TRUE(all.ok()) << all.error().chained();
    EXPECT_EQ(all->format.present, 0b101);
    EXPECT_EQ(all->pcm[0], written_pcm(m, 0));
    EXPECT_EQ(all->pcm[2], written_pcm(m, 2));
    EXPECT_EQ(all->format.rate[2], 44100u);
    EXPECT_EQ(all->format.channels[2], 2);
    EXPECT_EQ(all->format.bits[2], 16);
    auto first = extract_movie_audio(bytes, 1);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->pcm[0], written_pcm(m, 0));
    EXPECT_TRUE(first->pcm[2].empty());
    auto none = extract_movie_audio(bytes, 0b10);  // track 1 is absent
    ASSERT_TRUE(none.ok());
    for (const auto& pcm : none->pcm) EXPECT_TRUE(pcm.empty());
    // A movie cut inside its last packet.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
    auto truncated = extract_movie_audio(cut, 1);
    ASSERT_FALSE(truncated.ok());
    EXPECT_EQ(truncated.error().message(), "truncated movie packet");
}

TEST(PreparedMovieRules, FirstBrokenRuleDecides) {
    const auto valid = [] {
        PreparedMovie m;
        m.definition.name = "M";
        m.definition.keys = {1, 5};
        m.definition.subtitles = {{false, 1, 2, "Hi"}};
        m.frames = 5;
        m.frame_micros = 66666;
        m.font.line_height = 8;
        m.font.glyphs = {{true, 2, 2, {}, {0, 1, 1, 0}}};
        return m;
    };
    const std::string timing = "movie M: invalid frame count/timing";
    const std::string skips = "movie M: invalid skip points";
    const std::string text = "movie M: invalid subtitle font/text";
    struct Case {
        const char* what;
        void (*change)(PreparedMovie&);
        std::string message;  // empty: valid
    };
    const Case cases[] = {
        {"valid", [](PreparedMovie&) {}, ""},
        {"empty lists", [](PreparedMovie& m) { m.definition.keys.clear(), m.definition.subtitles.clear(); }, ""},
        {"no frames", [](PreparedMovie& m) { m.frames = 0; }, timing},
        {"largest frame count", [](PreparedMovie& m) { m.frames = 0xFFFFFFFF, m.definition.keys = {0}; }, timing},
        {"no frame time", [](PreparedMovie& m) { m.frame_micros = 0; }, timing},
        {"skip point 0", [](PreparedMovie& m) { m.definition.keys = {0, 1}; }, skips},
        {"skip point past", [](PreparedMovie& m) { m.definition.keys = {1, 6}; }, skips},
        {"equal skip points", [](PreparedMovie& m) { m.definition.keys = {2, 2}; }, skips},
        {"falling skip points", [](PreparedMovie& m) { m.definition.keys = {3, 2}; }, skips},
        {"no line height", [](PreparedMovie& m) { m.font.line_height = 0, m.definition.subtitles.clear(); }, text},
        {"glyph pixels short", [](PreparedMovie& m) { m.font.glyphs[0].pixels.pop_back(); }, text},
        {"start equals stop", [](PreparedMovie& m) { m.definition.subtitles[0].stop = 1; }, text},
        {"start 0", [](PreparedMovie& m) { m.definition.subtitles[0].start = 0; }, text},
        {"accented text", [](PreparedMovie& m) { m.definition.subtitles[0].text = "Caf\xc3\xa9"; }, text},
    };
    for (const Case& c : cases) {
        PreparedMovie m = valid();
        c.change(m);
        const auto s = m.validate();
        if (c.message.empty()) {
            EXPECT_TRUE(s.ok()) << c.what;
        } else {
            ASSERT_FALSE(s.ok()) << c.what;
            EXPECT_EQ(s.error().message(), c.message) << c.what;
        }
    }
}

TEST(MovieDocument, CompactWithEveryMemberInOrder) {
    PreparedMovie m;
    m.definition.name = "A\"B";
    m.definition.subtitles = {{true, 1, 9, "tab\there"}};
    m.frames = 9;
    m.frame_micros = 100;
    m.font.start = 32;
    m.font.line_height = 1;
    m.font.glyphs = {{true, 1, 1, {-1, 2}, {3}}};
    m.font.palette = {{1, 2, 3}};
    EXPECT_EQ(movie_document(m),
              R"({"definition":{"name":"A\"B","keys":[],)"
              R"("subtitles":[{"always":true,"start":1,"stop":9,"text":"tab\there"}]},)"
              R"("frames":9,"frame_micros":100,"has_audio":false,"font":{"start":32,"line_height":1,)"
              R"("glyphs":[{"enabled":true,"width":1,"height":1,"offset":[-1,2],"pixels":[3]}],"palette":[[1,2,3]]}})");
}

}  // namespace
