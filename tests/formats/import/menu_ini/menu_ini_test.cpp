// labels: ini
#include "formats/import/menu_ini/menu_ini.hpp"

#include <gtest/gtest.h>

#include "fixtures/menu_ini_writer.hpp"

using namespace olvex::import::menu_ini;

namespace {

const std::string kSlot0 = "[page2]\ntexture_set[0]=1\ntexture_index[0]=2\n";

std::string page_error(const std::string& text, std::uint64_t page = 2) {
    const auto r = parse_menu_page(text, page);
    return r.ok() ? "<ok>" : r.error().message();
}

MenuPage page_ok(const std::string& text, std::uint64_t page = 2) {
    auto r = parse_menu_page(text, page);
    EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message());
    return r.ok() ? std::move(r).value() : MenuPage{};
}

}  // namespace

TEST(MenuPage, SampleFileHasEightPages) {
    const std::string text = kelva_fixtures::menu_ini_sample().text();
    for (std::uint64_t page = 0; page < 8; ++page) {
        const MenuPage p = page_ok(text, page);
        ASSERT_EQ(p.entries.size(), 2u);
        EXPECT_EQ(p.entries[0].text, "Page " + std::to_string(page));
        EXPECT_EQ(p.entries[0].text_x, 320);
        EXPECT_EQ(p.entries[0].justify, 1);
        EXPECT_TRUE(p.entries[1].selectable);
        EXPECT_EQ(p.entries[1].action, -1);
        EXPECT_EQ(p.texture_slots[0], (MenuTextureSlot{1, static_cast<std::uint16_t>(page)}));
        EXPECT_FALSE(p.texture_slots[1]);
    }
    EXPECT_EQ(page_error(text, 8), "MENU.INI [page8]: missing texture_set[0]");
}

TEST(MenuPage, EntriesKeysAndHeaders) {
    // text[00] reads as number 0, below the count: one entry and no error.
    EXPECT_EQ(page_ok(kSlot0 + "text[0]=A\ntext[00]=B\n").entries.size(), 1u);
    // Capital keys and headers; missing fields are 0; equal slider ends are fine.
    const MenuPage p = page_ok("[PAGE2]\nTEXTURE_SET[0]=65535\ntexture_index[0]=0\nTEXT[0] = Hello World \n"
                               "TEXT_X[0]=-5\nslider_min[0]=3\nslider_max[0]=3\ndefault[0]=1\ngrayed[0]=0\n");
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_EQ(p.entries[0].text, "Hello World");
    EXPECT_EQ(p.entries[0].text_x, -5);
    EXPECT_EQ(p.entries[0].text_y, 0);
    EXPECT_EQ(p.entries[0].slider_min, 3);
    EXPECT_TRUE(p.entries[0].is_default);
    EXPECT_FALSE(p.entries[0].grayed);
    EXPECT_EQ(p.texture_slots[0]->texture_set, 65535);
    // "[ page2 ]" is no page header; keys beyond the entries and unknown keys
    // are ignored; text[5 and a plain text key are not examined.
    EXPECT_EQ(page_ok(kSlot0 + "text[0]=A\ntext_x[9]=x\nwhatever=1\ntext[5=Q\ntext=R\n[ page2 ]\ntext[1]=B\n")
                  .entries.size(),
              1u);
    // The first of two equal keys wins; a second [page2] adds keys.
    const MenuPage twice = page_ok(kSlot0 + "text[0]=A\ntext[0]=B\n[page1]\n[page2]\ntext[1]=C\n");
    ASSERT_EQ(twice.entries.size(), 2u);
    EXPECT_EQ(twice.entries[0].text, "A");
    // Slot 1 and an entry that uses it.
    const MenuPage slot1 = page_ok(kSlot0 + "texture_set[1]=7\ntexture_index[1]=8\ntext[0]=A\ntexture[0]=1\n");
    EXPECT_EQ(slot1.texture_slots[1], (MenuTextureSlot{7, 8}));
    EXPECT_EQ(slot1.entries[0].texture, 1);
    // Comments are cut; a "#" line is just a line without "=".
    EXPECT_EQ(page_ok(kSlot0 + "# note\ntext[0]=A ; trailing\n").entries[0].text, "A");
}

TEST(MenuPage, Failures) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string ctx = "MENU.INI [page2]";
    const Case cases[] = {
        {kSlot0, ctx + ": missing text[0]"},
        {"[page2]\ntexture_index[0]=1\ntext[0]=A\n", ctx + ": missing texture_set[0]"},
        {"[page2]\ntexture_set[0]=1\ntext[0]=A\n", ctx + ": missing texture_index[0]"},
        {kSlot0 + "text[0]=A\ntext[1]=B\ntext[3]=D\n", ctx + ": nonsequential text[3]"},
        {kSlot0 + "text[0]=A\ntext[01]=B\n", ctx + ": nonsequential text[01]"},
        {kSlot0 + "text[0]=A\ntext[18446744073709551615]=B\n", ctx + ": nonsequential text[18446744073709551615]"},
        {kSlot0 + "text[0]=A\ntext[18446744073709551616]=B\n", ctx + ": invalid key text[18446744073709551616]"},
        {kSlot0 + "text[0]=A\ntext[x]=B\n", ctx + ": invalid key text[x]"},
        {kSlot0 + "text[0]=A\ntext[]=B\n", ctx + ": invalid key text[]"},
        {kSlot0 + "text[0]=A\ntext[-1]=B\n", ctx + ": invalid key text[-1]"},
        {kSlot0 + "text[0]=A\ntext_x[0]=\n", ctx + " text_x[0]: invalid integer \"\""},
        {kSlot0 + "text[0]=A\naction[0]=1.5\n", ctx + " action[0]: invalid integer \"1.5\""},
        {"[page2]\ntexture_set[0]=65536\ntexture_index[0]=0\ntext[0]=A\n",
         ctx + " texture_set[0]: expected 0..65535, got 65536"},
        {"[page2]\ntexture_set[0]=-1\ntexture_index[0]=0\ntext[0]=A\n",
         ctx + " texture_set[0]: expected 0..65535, got -1"},
        {kSlot0 + "text[0]=A\ntexture[0]=1\n", ctx + " texture[0]: undefined texture slot 1"},
        {kSlot0 + "text[0]=A\ntexture[0]=2\n", ctx + " texture[0]: expected 0..1, got 2"},
        {kSlot0 + "texture_index[1]=3\ntext[0]=A\n", ctx + ": missing texture_set[1]"},
        {kSlot0 + "text[0]=A\nslider_min[0]=5\nslider_max[0]=4\n", ctx + " slider_min[0]: exceeds slider_max[0]"},
        {kSlot0 + "text[0]=A\njustify[0]=3\n", ctx + " justify[0]: expected 0..2, got 3"},
        {kSlot0 + "text[0]=A\noutput_justify[0]=-1\n", ctx + " output_justify[0]: expected 0..2, got -1"},
        {kSlot0 + "text[0]=A\nselectable[0]=2\n", ctx + " selectable[0]: expected 0..1, got 2"},
        // Fields are checked in order: texture before slider, slider before justify.
        {kSlot0 + "text[0]=A\njustify[0]=9\nslider_min[0]=1\n", ctx + " slider_min[0]: exceeds slider_max[0]"},
    };
    for (const auto& c : cases) EXPECT_EQ(page_error(c.text), c.message) << c.text;
}

TEST(MenuForceMovies, Switch) {
    struct Case {
        const char* text;
        bool value;
    };
    const Case ok[] = {
        {"", false},
        {"[other]\nforce_movies=1\n", false},
        {"[GENERAL]\nFORCE_MOVIES = 1\n", true},
        {"[general]\nforce_movies=0\nforce_movies=bad\n", false},
        {"[general]\nforce_movies=1 ; yes\n", true},
        {"[ general ]\nforce_movies=1\n", false},
        {"[general]\n[page1]\nforce_movies=1\n", false},
    };
    for (const auto& c : ok) {
        const auto r = parse_menu_force_movies(c.text);
        ASSERT_TRUE(r.ok()) << c.text;
        EXPECT_EQ(*r, c.value) << c.text;
    }
    for (const char* text : {"[general]\nforce_movies=01\n", "[general]\nforce_movies=yes\n",
                             "[general]\nforce_movies=\n"}) {
        const auto r = parse_menu_force_movies(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error().message(), "MENU.INI [general] force_movies: expected 0 or 1");
    }
}
