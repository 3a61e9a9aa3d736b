// labels: ini
#include "formats/import/menu_movies.hpp"

#include <gtest/gtest.h>

#include "fixtures/menu_ini_writer.hpp"

using namespace olvex::import::menu_movies;

namespace {

std::string error_of(const std::string& text) {
    const auto r = parse_menu_movies(text);
    return r.ok() ? "<ok>" : r.error().message();
}

std::vector<MenuMovie> parse_ok(const std::string& text) {
    auto r = parse_menu_movies(text);
    EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message());
    return r.ok() ? std::move(r).value() : std::vector<MenuMovie>{};
}

std::string invalid(const std::string& key) { return "MENU.INI [page3] " + key + ": invalid cinematic definition"; }

}  // namespace

TEST(MenuMovies, SampleAndNames) {
    const auto sample = parse_ok(kelva_fixtures::menu_ini_sample().text());
    ASSERT_EQ(sample.size(), 2u);
    EXPECT_EQ(sample[0].name, "INTRO.SMK");
    EXPECT_EQ(sample[0].keys, (std::vector<std::uint32_t>{1, 5}));
    ASSERT_EQ(sample[0].subtitles.size(), 1u);
    EXPECT_EQ(sample[0].subtitles[0].text, "Long ago");

    const auto two = parse_ok("[Page3]\nMovie_Name[0] = intro.smk\nmovie_name[1]=end\n");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], (MenuMovie{"INTRO.SMK", {}, {}}));
    EXPECT_EQ(two[1].name, "END");
    EXPECT_EQ(parse_ok("[page3]\nmovie_name[0]=abcdefghijklmnopq\n")[0].name, "ABCDEFGHIJKLMNO");
    EXPECT_TRUE(parse_ok("").empty());
    EXPECT_TRUE(parse_ok("[page3]\nmovie_keys[0]=1\n").empty());
    // First line wins; other sections and "[page3" without bracket end the section.
    const auto first = parse_ok("[page3]\nmovie_name[0]=a\nmovie_name[0]=b\n[page4]\nmovie_name[1]=c\n"
                                "[page3\nmovie_name[1]=d\n");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].name, "A");
}

TEST(MenuMovies, KeysAndSubtitles) {
    const std::string head = "[page3]\nmovie_name[0]=m\n";
    EXPECT_EQ(parse_ok(head + "movie_keys[0]=10, 20,30\n")[0].keys, (std::vector<std::uint32_t>{10, 20, 30}));
    EXPECT_EQ(parse_ok(head + "movie_keys[0]=10,0,5\n")[0].keys, (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(parse_ok(head + "movie_keys[0]=\n")[0].keys, (std::vector<std::uint32_t>{}));
    std::string many;
    for (int i = 1; i <= 25; ++i) many += (i > 1 ? "," : "") + std::to_string(i);
    EXPECT_EQ(parse_ok(head + "movie_keys[0]=" + many + "\n")[0].keys.size(), 20u);
    // A bad piece beyond the twentieth is never read.
    EXPECT_EQ(parse_ok(head + "movie_keys[0]=" + many + ",x\n")[0].keys.size(), 20u);

    const auto sub = parse_ok(head + "movie0_text[0]=0,255,255,255,10,50,Hello, world\n")[0].subtitles;
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub[0], (MovieSubtitle{"Hello, world", 10, 50, false, {255, 255, 255}}));
    EXPECT_TRUE(parse_ok(head + "movie0_text[0]=1,1,2,3,1,2, x \n")[0].subtitles[0].always);
    // A subtitle without its predecessor is never read.
    EXPECT_TRUE(parse_ok(head + "movie0_text[1]=bad\n")[0].subtitles.empty());
}

TEST(MenuMovies, Failures) {
    const std::string head = "[page3]\nmovie_name[0]=m\n";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"[page3]\nmovie_name[0]=a\nmovie_name[2]=c\n", invalid("movie_name[2]")},
        {"[page3]\nmovie_name[1]=b\n", invalid("movie_name[1]")},
        {"[page3]\nmovie_name[+1]=b\n", invalid("movie_name[+1]")},
        {"[page3]\nmovie_name[0]=movies/intro\n", invalid("movie_name[0]")},
        {"[page3]\nmovie_name[0]=c:intro\n", invalid("movie_name[0]")},
        {"[page3]\nmovie_name[0]=a\\b\n", invalid("movie_name[0]")},
        {"[page3]\nmovie_name[0]=..\n", invalid("movie_name[0]")},
        {"[page3]\nmovie_name[0]=.\n", invalid("movie_name[0]")},
        {"[page3]\nmovie_name[0]=\n", invalid("movie_name[0]")},
        {"[page3]\nmovie_name[0]=caf\xC3\xA9\n", invalid("movie_name[0]")},
        {head + "movie_keys[0]=10,10\n", invalid("movie_keys[0]")},
        {head + "movie_keys[0]=20,10\n", invalid("movie_keys[0]")},
        {head + "movie_keys[0]=10,,20\n", invalid("movie_keys[0]")},
        {head + "movie_keys[0]=10,x\n", invalid("movie_keys[0]")},
        {head + "movie0_text[0]=2,0,0,0,10,50,Hi\n", invalid("movie0_text[0]")},
        {head + "movie0_text[0]=0,0,0,0,0,50,Hi\n", invalid("movie0_text[0]")},
        {head + "movie0_text[0]=0,0,0,0,50,50,Hi\n", invalid("movie0_text[0]")},
        {head + "movie0_text[0]=0,256,0,0,10,50,Hi\n", invalid("movie0_text[0]")},
        {head + "movie0_text[0]=0,0,0,0,10,50\n", invalid("movie0_text[0]")},
        {head + "movie0_text[0]=0,0,0,x,10,50,Hi\n", invalid("movie0_text[0]")},
        {head + "movie0_text[0]=0,0,0,0,10,50,Gr\xC3\xBC\xC3\x9F" "e\n", invalid("movie0_text[0]")},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}
