// labels: sound
#include "assets/audio/install_readers.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "engine/log.hpp"
#include "fixtures/fnt_writer.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/settings_ini_writer.hpp"
#include "fixtures/sfx_writer.hpp"
#include "fixtures/tools.hpp"
#include "fixtures/ykd_writer.hpp"

namespace a = kelva_assets::audio;
namespace fx = kelva_fixtures;

namespace {

std::string text_of(const fx::ByteVec& b) { return std::string(b.begin(), b.end()); }

// Collects the warnings of the readers' log target while alive.
class Warnings {
public:
    Warnings() {
        previous_ = kelva_engine::set_log_sink([this](const kelva_engine::LogRecord& r) {
            if (r.level == kelva_engine::LogLevel::Warn && r.target == a::kLogTarget) lines.emplace_back(r.message);
        });
    }
    ~Warnings() { kelva_engine::set_log_sink(previous_); }
    std::vector<std::string> lines;

private:
    kelva_engine::LogSink previous_;
};

struct Install {
    fx::TempDir dir;
    fx::InstallBuilder builder{dir.path()};
    kelva_assets::install::GameInstall install() const { return {builder.root()}; }
};

}  // namespace

TEST(AudioReaders, PcmClipWrapsBytesUnchanged) {
    const fx::ByteVec pcm = {1, 2, 3, 4, 5, 6, 7, 8};
    auto wave = a::pcm_clip(3, 22050, pcm);
    ASSERT_TRUE(wave) << wave.error().message();
    ASSERT_EQ(wave->size(), 44u + pcm.size());
    EXPECT_EQ(wave->at(22), 2);   // channels
    EXPECT_EQ(wave->at(34), 16);  // bits
    EXPECT_EQ(fx::ByteVec(wave->begin() + 44, wave->end()), pcm);
    EXPECT_FALSE(a::pcm_clip(1, 22050, fx::ByteVec{1, 2, 3}));
    EXPECT_FALSE(a::pcm_clip(0, 0, pcm));
}

TEST(AudioReaders, DecodeEffectsKeepsOneEntryPerEffect) {
    Warnings warnings;
    olvex::import::sfx::SfxEffect stereo16{3, 22050, 90, 255, 0, 0, fx::ByteVec(8, 1)};
    olvex::import::sfx::SfxEffect broken{1, 11025, 10, 0, 0, 0, fx::ByteVec(3, 0)};
    olvex::import::sfx::SfxEffect mono8{0, 8000, 20, 3, 0, 0, fx::ByteVec(5, 9)};
    const auto entries = a::decode_effects("sound/MAIN.SFX", {stereo16, broken, mono8});
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_TRUE(entries[0].audio);
    EXPECT_EQ(entries[0].audio->at(22), 2);
    EXPECT_EQ(entries[0].bits_per_sample, 16);
    EXPECT_EQ(entries[0].repetitions, 0);
    EXPECT_EQ(entries[0].base_volume, 90);
    EXPECT_FALSE(entries[1].audio);
    EXPECT_EQ(entries[1].sample_rate, 11025u);
    EXPECT_EQ(entries[1].repetitions, 1);
    ASSERT_TRUE(entries[2].audio);
    EXPECT_EQ(entries[2].audio->at(22), 1);
    EXPECT_EQ(entries[2].bits_per_sample, 8);
    EXPECT_EQ(entries[2].repetitions, 3);
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_EQ(warnings.lines[0], "sound: sound/MAIN.SFX effect 1: incomplete PCM frame");
}

TEST(AudioReaders, SettingsWithoutSystemIni) {
    Install in;
    in.builder.file("KEYS.INI", fx::keys_ini_sample().text());
    Warnings warnings;
    EXPECT_EQ(a::load_sound_settings(in.install()), kelva_assets::sound::SoundSettings{});
    ASSERT_EQ(warnings.lines.size(), 1u);
    const std::string path = (in.builder.root() / "SYSTEM.INI").string();
    EXPECT_EQ(warnings.lines[0], "sound: " + path + ": No such file or directory; using defaults");
    EXPECT_EQ(a::read_system_ini(in.install()).error().message(), "No such file or directory");
    EXPECT_EQ(a::load_control_codes(in.install()).error().message(), "No such file or directory");

    in.builder.file("SYSTEM.INI", "[system]\nvolume=100\n");
    EXPECT_EQ(a::load_sound_settings(in.install()).volume, 100);
    EXPECT_EQ(*a::read_system_ini(in.install()), "[system]\nvolume=100\n");
}

TEST(AudioReaders, ControlCodesNeedJoyTolerance) {
    Install in;
    in.builder.file("KEYS.INI", "not keys at all").file("SYSTEM.INI", "[system]\nsound=1\n");
    // Without joy_tolerance a broken KEYS.INI goes unnoticed.
    auto none = a::load_control_codes(in.install());
    ASSERT_TRUE(none) << none.error().message();
    EXPECT_FALSE(*none);
    EXPECT_FALSE(a::load_key_binding(in.install()));

    in.builder.file("SYSTEM.INI", "[system]\nsound=1\n[kelva]\njoy_tolerance=20\n");
    EXPECT_FALSE(a::load_control_codes(in.install()));
    in.builder.file("KEYS.INI", fx::keys_ini_sample().text());
    auto codes = a::load_control_codes(in.install());
    ASSERT_TRUE(codes) << codes.error().message();
    ASSERT_TRUE(*codes);
    EXPECT_EQ((*codes)->tolerance, 20u);
    EXPECT_EQ((*codes)->codes, (std::array<std::uint8_t, 8>{72, 80, 75, 77, 30, 31, 32, 33}));
    auto binding = a::load_key_binding(in.install());
    ASSERT_TRUE(binding);
    EXPECT_EQ((*binding)[0], 72);
}

TEST(AudioReaders, VoiceClips) {
    fx::TempDir dir;
    auto voiced = [](std::uint32_t type, std::uint32_t rate, fx::ByteVec pcm, std::uint8_t flag = 0) {
        return fx::YkdAudioFields{.type_id = type, .sample_rate = rate, .loop_flag = flag, .pcm = std::move(pcm)};
    };
    struct Case {
        const char* name;
        std::vector<fx::YkdEntryFields> entries;
        std::vector<std::string> labels;
        std::size_t warnings;
    };
    const std::vector<Case> cases = {
        {"unsupported only voice", {{"ab01", fx::ykd_payload("odd", voiced(1, 22050, fx::ByteVec(3, 0)))}}, {}, 1},
        {"rate 0", {{"ab01", fx::ykd_payload("zero", voiced(0, 0, fx::ByteVec(4, 0)))}}, {}, 1},
        {"text only skipped", {{"ab01", fx::ykd_payload("quiet", std::nullopt)}}, {}, 0},
        {"duplicates",
         {{"ab01", fx::ykd_payload("first", voiced(0, 100, fx::ByteVec(2, 0)))},
          {"ab01", fx::ykd_payload("second", voiced(1, 100, fx::ByteVec(400, 0), 7))}},
         {"ab01"},
         0},
    };
    for (const auto& c : cases) {
        const auto path = dir / "voice.ykd";
        fx::write_file(path, text_of(fx::write_ykd(c.entries)));
        Warnings warnings;
        auto clips = a::load_voice_clips(path);
        ASSERT_TRUE(clips) << c.name << ": " << clips.error().message();
        EXPECT_EQ(clips->size(), c.labels.size()) << c.name;
        EXPECT_EQ(warnings.lines.size(), c.warnings) << c.name;
        if (c.warnings) {
            EXPECT_EQ(warnings.lines[0].rfind("sound: " + path.string() + " clip ab01: ", 0), 0u) << warnings.lines[0];
        }
    }
    // The later duplicate is the one kept.
    const auto kept = a::load_voice_clips(dir / "voice.ykd");
    ASSERT_TRUE(kept);
    const auto& clip = kept->at("ab01");
    EXPECT_EQ(clip.text, "second");
    EXPECT_EQ(clip.bits_per_sample, 16);
    EXPECT_EQ(clip.flag, 7);
    EXPECT_DOUBLE_EQ(clip.duration, 2.0);  // 400 bytes / (2 bytes x 100 Hz)
    EXPECT_EQ(clip.wave.size(), 444u);

    const auto missing = a::load_voice_clips(dir / "none.ykd");
    EXPECT_EQ(missing.error().message(), (dir / "none.ykd").string() + ": No such file or directory");
    fx::write_file(dir / "bad.ykd", "RNAX00000000");
    EXPECT_EQ(a::load_voice_clips(dir / "bad.ykd").error().message().rfind((dir / "bad.ykd").string() + ": Parse error", 0), 0u);
}

TEST(AudioReaders, EffectsSurfaceSoundsAndFonts) {
    Install in;
    fx::SfxEffectFields good{.type_id = 1, .pcm = fx::ByteVec(4, 1)};
    fx::SfxEffectFields odd{.type_id = 1, .pcm = fx::ByteVec(3, 1)};
    in.builder.file("sound/MAIN.SFX", text_of(fx::write_sfx(fx::sfx_description("bank"), {good, odd, good})));
    Warnings warnings;
    auto effects = a::load_sound_effects(in.install());
    ASSERT_TRUE(effects) << effects.error().message();
    ASSERT_EQ(effects->size(), 3u);
    EXPECT_TRUE((*effects)[0].audio && !(*effects)[1].audio && (*effects)[2].audio);
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_EQ(warnings.lines[0], "sound: " + (in.builder.root() / "sound" / "MAIN.SFX").string() + " effect 1: incomplete PCM frame");

    in.builder.file("sound/MAIN.SFX", "junk");
    EXPECT_EQ(a::load_sound_effects(in.install()).error().message().rfind((in.builder.root() / "sound" / "MAIN.SFX").string() + ": ", 0), 0u);

    EXPECT_EQ(a::load_surface_sounds(in.install()).error().message(), "missing original file SURFACE.INI");
    in.builder.file("Surface.ini", fx::surface_ini_sample().text());
    auto surface = a::load_surface_sounds(in.install());
    ASSERT_TRUE(surface) << surface.error().message();
    EXPECT_EQ(surface->rows()[1][12], 40);

    fx::FntFields layout;
    layout.glyphs = {fx::fnt_block_glyph(2, 3, 1)};
    layout.palette = {0, 0, 0, 63, 63, 63};
    fx::write_file(in.dir / "f.fnt", text_of(fx::write_fnt(layout)));
    auto font = a::load_font_file(in.dir / "f.fnt");
    ASSERT_TRUE(font) << font.error().message();
    EXPECT_EQ(font->start, 32);
    ASSERT_EQ(font->glyphs.size(), 1u);
    EXPECT_EQ(font->glyphs[0].width, 2);
    EXPECT_EQ(a::load_font_file(in.dir / "none.fnt").error().message(), "No such file or directory");
    fx::write_file(in.dir / "bad.fnt", "FNHD");
    EXPECT_FALSE(a::load_font_file(in.dir / "bad.fnt"));
}
