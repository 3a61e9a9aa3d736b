// labels: ini
#include "formats/import/menu_settings.hpp"

#include <gtest/gtest.h>

#include "fixtures/system_ini_writer.hpp"

using namespace olvex::import::menu_settings;
using kelva_fixtures::SectionedIni;

namespace {

std::string error_of(const std::string& text) {
    const auto r = parse_menu_settings(text);
    return r.ok() ? "<ok>" : r.error().message();
}

}  // namespace

TEST(MenuSettings, SampleAndValues) {
    const SectionedIni base = kelva_fixtures::system_ini_sample();
    const auto r = parse_menu_settings(base.text());
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r.value(), (MenuSettings{5, 15, 20, true, false, true}));

    const auto odd = parse_menu_settings(
        "[Dialog]\nMenu_Traverse_Delay = 5 ; ticks\ndialog_print_text=0\ndialog_use_speech=0\n"
        "[screen]\nsmk_interlace=1\n[system]\nvolume=13\nredbook_volume=12\nvolume=bad\n");
    ASSERT_TRUE(odd.ok()) << odd.error().message();
    EXPECT_EQ(odd.value(), (MenuSettings{5, 1, 0, false, true, false}));

    const std::pair<const char*, int> volumes[] = {{"256", 20}, {"255", 19}, {"200", 15}, {"13", 1}, {"12", 0},
                                                   {"0", 0},    {"+64", 5}};
    for (const auto& [text, steps] : volumes) {
        const auto v = parse_menu_settings(SectionedIni(base).set("system", "volume", text).text());
        ASSERT_TRUE(v.ok()) << text;
        EXPECT_EQ(v->volume, steps) << text;
    }
    EXPECT_EQ(parse_menu_settings(SectionedIni(base).set("dialog", "menu_traverse_delay", "+7").text())
                  ->menu_traverse_delay,
              7u);
}

TEST(MenuSettings, Failures) {
    const SectionedIni base = kelva_fixtures::system_ini_sample();
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {SectionedIni(base).set("dialog", "menu_traverse_delay", "0").text(),
         "SYSTEM.INI [dialog] menu_traverse_delay: must be positive"},
        {SectionedIni(base).set("dialog", "menu_traverse_delay", "-1").text(),
         "SYSTEM.INI [dialog] menu_traverse_delay: expected 0..4294967295, got -1"},
        {SectionedIni(base).remove("screen", "smk_interlace").set("other", "smk_interlace", "1").text(),
         "SYSTEM.INI [screen] smk_interlace: missing value"},
        {SectionedIni(base).set("dialog", "dialog_print_text", "2").text(),
         "SYSTEM.INI [dialog] dialog_print_text: expected 0..1, got 2"},
        {SectionedIni(base).set("dialog", "dialog_print_text", "").text(),
         "SYSTEM.INI [dialog] dialog_print_text: expected 0..1, got "},
        {SectionedIni(base).set("system", "volume", "257").text(),
         "SYSTEM.INI [system] volume: expected 0..256, got 257"},
        {SectionedIni(base).set("system", "redbook_volume", "1 0").text(),
         "SYSTEM.INI [system] redbook_volume: expected 0..256, got 1 0"},
        // "[ dialog ]" is the section " dialog ", which supplies nothing.
        {"[ dialog ]\nmenu_traverse_delay=5\n", "SYSTEM.INI [dialog] menu_traverse_delay: missing value"},
        // The first failing setting in order is reported.
        {SectionedIni(base).remove("dialog", "menu_traverse_delay").set("system", "volume", "999").text(),
         "SYSTEM.INI [dialog] menu_traverse_delay: missing value"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}
