// labels: sound
#include "assets/sound/lifetimes.hpp"
#include "assets/sound/records.hpp"
#include "assets/sound/records_json.hpp"
#include "assets/sound/settings.hpp"

#include <gtest/gtest.h>

#include "fixtures/settings_ini_writer.hpp"

namespace s = kelva_assets::sound;
namespace ykd = olvex::import::ykd;

TEST(SoundSettings, SwitchesAndIntegersFromSystemIni) {
    struct Case {
        const char* sound;
        bool on;
    };
    for (const Case& c : {Case{"OFF", false}, Case{"Off", false}, Case{" 0 ", false}, Case{"off", false},
                          Case{"no", true}, Case{"false", true}, Case{"", true}, Case{"00", true}, Case{"offf", true}}) {
        const auto settings = s::read_system_audio_settings(std::string("[system]\nsound=") + c.sound + "\n");
        EXPECT_EQ(settings.sound, c.on) << '"' << c.sound << '"';
    }
    struct Volume {
        const char* text;
        std::int32_t volume;
    };
    for (const Volume& v : {Volume{"+200", 200}, Volume{"-1", -1}, Volume{"256k", 256}, Volume{"99999999999", 256},
                            Volume{"", 256}, Volume{"-", 256}, Volume{"2147483647", 2147483647},
                            Volume{"-2147483648", -2147483647 - 1}}) {
        EXPECT_EQ(s::read_system_audio_settings(std::string("[system]\nvolume=") + v.text + "\n").volume, v.volume)
            << v.text;
    }
    const auto mixed = s::read_system_audio_settings(
        "[SYSTEM]\nRedbook_Volume=abc\nsound_distance=\nykd_filename=\nredbook=OFF\n[dialog]\ndialog_use_speech=0\n");
    EXPECT_EQ(mixed.redbook_volume, -1);
    EXPECT_EQ(mixed.sound_distance, std::nullopt);
    EXPECT_EQ(mixed.ykd_filename, "");
    EXPECT_FALSE(mixed.redbook);
    EXPECT_FALSE(mixed.dialog_use_speech);
    EXPECT_TRUE(mixed.dialog_print_text);
    EXPECT_EQ(s::read_system_audio_settings("[system]\nsound_distance=-40\n").sound_distance, -40);

    const s::SoundSettings defaults = s::read_system_audio_settings("");
    EXPECT_EQ(defaults, s::SoundSettings{});
    EXPECT_EQ(defaults.ykd_filename, "ENGLISH.YKD");
    EXPECT_EQ(defaults.volume, 256);
}

TEST(SoundSettings, SavedOptionsOverrideFourValues) {
    struct Case {
        std::int32_t saved;
        std::int32_t volume;
    };
    for (const Case& c : {Case{20, 256}, Case{3, 38}, Case{-1, -12}, Case{0, 0},
                          // 0x4000000 * 64 wraps to 0 in the game's arithmetic
                          Case{0x4000000, 0}}) {
        s::SoundSettings settings;
        s::apply_saved_sound_options(settings, {{601, c.saved}, {602, c.saved}});
        EXPECT_EQ(settings.volume, c.volume) << c.saved;
        EXPECT_EQ(settings.redbook_volume, c.volume) << c.saved;
    }
    s::SoundSettings settings;
    s::apply_saved_sound_options(settings, {{603, 0}, {504, 7}, {600, 1}, {605, 0}});
    EXPECT_FALSE(settings.dialog_use_speech);
    EXPECT_TRUE(settings.dialog_print_text);
    EXPECT_EQ(settings.volume, 256);
    s::SoundSettings untouched;
    s::apply_saved_sound_options(untouched, {});
    EXPECT_EQ(untouched, s::SoundSettings{});
}

TEST(SurfaceSounds, ShapeIsTwelveRowsOf256) {
    const std::string rows12 = "sounds/bank.sounds surface_sounds: expected 12 rows; re-export sound assets";
    auto table = [](std::size_t rows) { return std::vector<s::SurfaceRow>(rows, s::SurfaceRow(256, 0)); };
    EXPECT_EQ(s::validate_surface_sounds({}).error().message(), rows12);
    EXPECT_EQ(s::validate_surface_sounds(table(13)).error().message(), rows12);
    auto short_rows = table(12);
    short_rows[3].pop_back();
    short_rows[7].pop_back();
    EXPECT_EQ(s::validate_surface_sounds(short_rows).error().message(),
              "sounds/bank.sounds surface_sounds[3]: expected 256 entries; re-export sound assets");
    auto long_row = table(12);
    long_row[11].push_back(1);
    EXPECT_EQ(s::validate_surface_sounds(long_row).error().message(),
              "sounds/bank.sounds surface_sounds[11]: expected 256 entries; re-export sound assets");
    auto extremes = table(12);
    extremes[0][0] = 65535;
    auto ok = s::validate_surface_sounds(extremes);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->rows()[0][0], 65535);
}

TEST(SurfaceSounds, FromSurfaceIni) {
    auto sounds = s::surface_sounds_from_ini(kelva_fixtures::surface_ini_sample().text());
    ASSERT_TRUE(sounds) << sounds.error().message();
    const auto& rows = sounds->rows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[1][12], 40);  // water remaps 12
    EXPECT_EQ(rows[6][5], 6);    // sand remaps 5
    EXPECT_EQ(rows[1][13], 13);  // the rest is the identity
    EXPECT_EQ(rows[0][255], 255);

    olvex::import::surface_ini::SurfaceIni parsed;
    auto cut = s::surface_rows(parsed, 0, 13);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().message(), "SURFACE.INI: missing parsed surface row 12");
    EXPECT_EQ(s::surface_rows(parsed, 2, 5)->size(), 3u);
    EXPECT_FALSE(s::surface_sounds_from_ini("[water]\n12=x\n"));
}

namespace {

ykd::YkdEntry voiced(std::uint64_t bytes, std::uint32_t rate, std::uint8_t type, std::string text = "") {
    ykd::YkdEntry e;
    e.text = std::move(text);
    e.audio = ykd::YkdAudio{};
    e.audio->type_id = type;
    e.audio->sample_rate = rate;
    e.audio->pcm.assign(bytes, 0);
    return e;
}

}  // namespace

TEST(DialogueLifetimes, TextAndVoice) {
    ykd::YkdEntry text_only;
    EXPECT_EQ(*s::export_dialogue_voice(text_only, false), 0);
    text_only.text = "Hello";
    EXPECT_EQ(*s::export_dialogue_voice(text_only, false), 75);
    EXPECT_EQ(s::export_dialogue_voice(text_only, true).error().message(),
              "dialogue text entry has a remembered voice sample");
    for (std::string bad : {std::string("a\0b", 3), std::string("caf\xc3\xa9"), std::string("\x80")}) {
        EXPECT_EQ(s::export_dialogue_voice(voiced(10, 22050, 0, bad), false).error().message(),
                  "dialogue lifetime requires supported original ASCII text without embedded NUL");
    }
    struct Case {
        std::uint64_t bytes;
        std::uint32_t rate;
        std::uint8_t type;
        std::int32_t lifetime;
    };
    for (const Case& c : {Case{22050, 22050, 0, 256}, Case{22050, 22050, 3, 64}, Case{22050, 22050, 1, 128},
                          Case{0, 11025, 2, 0},
                          // n * 256 is 32-bit: 8388608 bytes wrap to INT32_MIN
                          Case{8388608, 22050, 0, static_cast<std::int32_t>(0x80000000u) / 22050},
                          Case{8388609, 1, 0, static_cast<std::int32_t>(8388609u * 256u)}}) {
        auto got = s::export_dialogue_voice(voiced(c.bytes, c.rate, c.type), true);
        ASSERT_TRUE(got) << c.bytes;
        EXPECT_EQ(*got, c.lifetime) << c.bytes << " " << c.rate;
    }
    const std::string layout = "dialogue voice has unsupported sample rate or PCM layout";
    EXPECT_EQ(s::export_dialogue_voice(voiced(100, 0, 0), true).error().message(), layout);
    EXPECT_EQ(s::export_dialogue_voice(voiced(100, 0x80000000u, 0), true).error().message(), layout);  // negative
    EXPECT_EQ(s::export_dialogue_voice(voiced(100, 600000000, 3), true).error().message(), layout);   // x4 overflows
    EXPECT_TRUE(s::export_dialogue_voice(voiced(100, 536870911, 3), true));
}

TEST(SoundJson, DialogueEntryForm) {
    s::DialogueEntry entry;
    entry.label = {65, 66, 67, 68};
    entry.text = "Hi \"you\"";
    entry.text_lifetime = 120;
    EXPECT_EQ(kelva_base::json::to_compact(entry),
              R"({"version":1,"label":[65,66,67,68],"text":"Hi \"you\"","text_lifetime":120,"voice":null})");
    entry.voice = s::DialogueVoice{"dialogue/41424344.wav", 200, 22050, 2, 16, -1, 0, 4294967295u, 64};
    const std::string text = kelva_base::json::to_compact(entry);
    EXPECT_EQ(text,
              R"({"version":1,"label":[65,66,67,68],"text":"Hi \"you\"","text_lifetime":120,"voice":{"audio":"dialogue/41424344.wav","base_volume":200,"sample_rate":22050,"channels":2,"bits_per_sample":16,"loop_flag":-1,"loop_offset":0,"loop_end":4294967295,"lifetime":64}})");
    auto back = kelva_base::json::read_document<s::DialogueEntry>(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, entry);
    EXPECT_FALSE(kelva_base::json::read_document<s::DialogueEntry>(
        R"({"version":1,"label":[65,66,67],"text":"","text_lifetime":0,"voice":null})"));
}

TEST(SoundJson, EffectAndSurfaceTableForms) {
    const s::SoundEffect effect{0, 22050, 2, 16, 255};
    EXPECT_EQ(kelva_base::json::to_compact(effect),
              R"({"repetitions":0,"sample_rate":22050,"channels":2,"bits_per_sample":16,"base_volume":255})");
    EXPECT_EQ(*kelva_base::json::read_document<s::SoundEffect>(kelva_base::json::to_compact(effect)), effect);

    std::vector<s::SurfaceRow> rows(12, s::SurfaceRow(256, 7));
    const auto table = *s::validate_surface_sounds(rows);
    const std::string text = kelva_base::json::to_compact(table);
    EXPECT_EQ(text.substr(0, 8), "[[7,7,7,");
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_EQ(*s::validate_surface_sounds(*kelva_base::json::read_document<std::vector<s::SurfaceRow>>(text)), table);
    auto short_table = s::validate_surface_sounds(*kelva_base::json::read_document<std::vector<s::SurfaceRow>>("[[1,2]]"));
    ASSERT_FALSE(short_table);
    EXPECT_NE(short_table.error().message().find("expected 12 rows; re-export sound assets"), std::string::npos);
}
