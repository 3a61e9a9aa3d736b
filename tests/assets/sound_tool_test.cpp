// labels: sound tool
// The exported WAVE files, page and documents read back by outside tools.
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/scene/sound_cache.hpp"
#include "assets/sound/records_json.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/settings_ini_writer.hpp"
#include "fixtures/sfx_writer.hpp"
#include "fixtures/tools.hpp"
#include "fixtures/ykd_writer.hpp"
#include "text/bitmap_font_json.hpp"

namespace fs = std::filesystem;
namespace fx = kelva_fixtures;

namespace {

std::string text_of(const fx::ByteVec& b) { return std::string(b.begin(), b.end()); }

struct Effect {
    std::uint32_t type;
    std::uint32_t rate;
    std::uint8_t repeat;
    std::size_t bytes;
    const char* channels;
    const char* bits;
    const char* codec;
};

const Effect kEffects[] = {
    {0, 11025, 0, 1101, "1", "8", "pcm_u8"},
    {1, 22050, 255, 882, "1", "16", "pcm_s16le"},
    {2, 8000, 3, 400, "2", "8", "pcm_u8"},
    {3, 44100, 1, 1764, "2", "16", "pcm_s16le"},
};

fx::ByteVec pattern(std::size_t n) {
    fx::ByteVec out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return out;
}

// The canonical 44-byte PCM header, built field by field.
std::string header(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, std::uint32_t bytes) {
    fx::ByteBuilder b;
    const std::uint32_t align = channels * bits / 8;
    b.text("RIFF").u32le(36 + bytes + bytes % 2).text("WAVEfmt ").u32le(16).u16le(1).u16le(channels).u32le(rate);
    b.u32le(rate * align).u16le(align).u16le(bits).text("data").u32le(bytes);
    return text_of(b.bytes);
}

struct Exported {
    fx::TempDir dir;
    fs::path cache = dir / "cache";
    Exported() {
        fx::InstallBuilder install(dir.path());
        install.file("TOLV.EXE").folder("fxart").folder("maps");
        std::vector<fx::SfxEffectFields> effects;
        for (const auto& e : kEffects)
            effects.push_back({.type_id = e.type, .sample_rate = e.rate, .repetitions = e.repeat, .pcm = pattern(e.bytes)});
        install.file("sound/MAIN.SFX", text_of(fx::write_sfx(fx::sfx_description("bank"), effects)))
            .file("SYSTEM.INI", "[system]\nsound_distance=300\n")
            .file("SURFACE.INI", fx::surface_ini_sample().text())
            .file("WORLD.INI", "[world]\nworld_map[2]=a.kvx\nworld_palette[2]=p.pal\nworld_redbook[2]=4\n");
        auto done = kelva_assets::scene::export_sound_bank(install.root(), cache);
        EXPECT_TRUE(done) << done.error().chained();
    }
};

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

}  // namespace

TEST(SoundTools, WaveFilesReadBackWithSoxAndFfprobe) {
    KELVA_REQUIRE_TOOL("sox");
    KELVA_REQUIRE_TOOL("ffprobe");
    Exported bank;
    for (std::size_t n = 0; n < std::size(kEffects); ++n) {
        const auto& e = kEffects[n];
        const fs::path wav = bank.cache / "sounds" / ("00" + std::to_string(n) + ".wav");
        const std::string bytes = fx::read_file(wav);
        const auto channels = static_cast<std::uint16_t>(std::stoi(e.channels));
        const auto bits = static_cast<std::uint16_t>(std::stoi(e.bits));
        EXPECT_EQ(bytes.substr(0, 44), header(e.rate, channels, bits, static_cast<std::uint32_t>(e.bytes))) << n;
        EXPECT_EQ(bytes.substr(44, e.bytes), text_of(pattern(e.bytes))) << n;
        const std::string frames = std::to_string(e.bytes / (channels * bits / 8));

        auto sox = [&](const char* what) {
            auto r = fx::run_command({"sox", "--i", what, wav.string()});
            EXPECT_EQ(r.status, 0) << r.err;
            return first_line(r.out);
        };
        EXPECT_EQ(sox("-c"), e.channels) << n;
        EXPECT_EQ(sox("-r"), std::to_string(e.rate)) << n;
        EXPECT_EQ(sox("-b"), e.bits) << n;
        EXPECT_EQ(sox("-s"), frames) << n;

        auto probe = fx::run_command({"ffprobe", "-v", "error", "-show_entries",
                                      "stream=codec_name,sample_rate,channels,bits_per_sample,duration_ts", "-of",
                                      "default=noprint_wrappers=1", wav.string()});
        ASSERT_EQ(probe.status, 0) << probe.err;
        EXPECT_EQ(probe.out, std::string("codec_name=") + e.codec + "\nsample_rate=" + std::to_string(e.rate) +
                                 "\nchannels=" + e.channels + "\nbits_per_sample=" + e.bits + "\nduration_ts=" + frames +
                                 "\n")
            << n;
    }
}

TEST(SoundTools, AuditionPageParsesWithOnePlayerPerEffect) {
    KELVA_REQUIRE_TOOL("python3");
    Exported bank;
    // One line per <audio>: src, data-passes, whether loop is present.
    const std::string script =
        "import sys\n"
        "from html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        if tag == 'audio':\n"
        "            a = dict(attrs)\n"
        "            print(a.get('src'), a.get('data-passes'), 'loop' in a)\n"
        "p = P()\n"
        "p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
        "p.close()\n";
    const fs::path page = bank.cache / "sounds" / "index.html";
    auto r = fx::run_command({"python3", "-c", script, page.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (std::size_t n = 0; n < std::size(kEffects); ++n) {
        const std::uint8_t repeat = kEffects[n].repeat;
        const int passes = repeat == 255 ? 0 : repeat == 0 ? 1 : repeat;
        const std::string src = "00" + std::to_string(n) + ".wav";
        EXPECT_TRUE(fs::exists(page.parent_path() / src)) << src;
        expected += src + " " + std::to_string(passes) + " " + (repeat == 255 ? "True" : "False") + "\n";
    }
    EXPECT_EQ(r.out, expected);
}

TEST(SoundTools, JqAcceptsEveryDocument) {
    KELVA_REQUIRE_TOOL("jq");
    Exported bank;
    auto jq = [](const std::string& filter, const std::string& text) {
        return fx::run_command({"jq", "-e", "-c", filter}, text);
    };
    const std::string doc = fx::read_file(bank.cache / "sounds" / "bank.sounds");
    auto whole = jq(".", doc);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, doc + "\n");  // jq's compact form is the document itself
    auto shape = jq("[(.effects | length), (.surface_sounds | length), .music.world_tracks[\"2\"], .sound_distance]", doc);
    EXPECT_EQ(shape.out, "[4,12,4,300]\n");

    fx::MemorySource source;
    source.add("SYSTEM.INI", "")
        .add("ENGLISH.YKD", text_of(fx::write_ykd({{"abcd", fx::ykd_payload("Line \"one\"", fx::YkdAudioFields{.pcm = fx::ByteVec(4410, 1)})}})));
    fx::MemoryOutput out;
    ASSERT_TRUE(kelva_assets::scene::export_dialogue_cache(source, "dialogue/61626364.wav", out));
    auto line = jq(".voice.lifetime", out.files.at("dialogue/61626364.dialogue"));
    EXPECT_EQ(line.status, 0) << line.err;
    EXPECT_EQ(line.out, "102\n");  // 4410 bytes x 256 / 11025 Hz

    kelva_text::bitmap_font::Font font;
    font.glyphs.push_back({true, 1, 1, {-1, 2}, {255}});
    font.palette = {{1, 2, 3}};
    auto glyph = jq(".glyphs[0].offset", kelva_base::json::to_compact(font));
    EXPECT_EQ(glyph.out, "[-1,2]\n");
}
