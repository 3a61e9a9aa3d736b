// labels: sound
#include "assets/sound/bank.hpp"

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

namespace s = kelva_assets::sound;
namespace fx = kelva_fixtures;

namespace {

std::string text_of(const fx::ByteVec& b) { return std::string(b.begin(), b.end()); }

constexpr const char* kWorldIni =
    "[world]\nworld_map[10]=b.kvx\nworld_palette[10]=p.pal\nworld_map[2]=a.kvx\nworld_palette[2]=p.pal\n"
    "world_redbook[10]=5\n";
constexpr const char* kSystemIni = "[system]\nsound=off\nvolume=200\nredbook_volume=100\n[dialog]\ndialog_print_text=0\n";

fx::MemorySource install_with(const std::vector<fx::SfxEffectFields>& effects, std::string world_ini = kWorldIni) {
    fx::MemorySource source;
    source.add("sound/main.sfx", text_of(fx::write_sfx(fx::sfx_description("bank"), effects)))
        .add("SYSTEM.INI", kSystemIni)
        .add("SURFACE.INI", fx::surface_ini_sample().text())
        .add("WORLD.INI", std::move(world_ini));
    return source;
}

fx::SfxEffectFields effect(std::uint32_t type, std::size_t bytes, std::uint8_t repeat = 0) {
    return fx::SfxEffectFields{.type_id = type, .repetitions = repeat, .pcm = fx::ByteVec(bytes, 0x5A)};
}

std::string run_error(const fx::MemorySource& source, fx::MemoryOutput& out) {
    auto done = s::write_sound_bank(source, out);
    return done ? "ok" : done.error().chained();
}

}  // namespace

TEST(SoundBank, PageHeadIsFixed) {
    EXPECT_EQ(s::audition_page_head().size(), 243u);
    EXPECT_EQ(s::audition_page_element(7, 3, false),
              R"(<p>Effect 7 <audio aria-label="Effect 7" controls preload="none" data-passes="3"  src="007.wav"></audio></p>)");
    EXPECT_EQ(s::audition_page_element(1000, 0, true),
              R"(<p>Effect 1000 <audio aria-label="Effect 1000" controls preload="none" data-passes="0" loop src="1000.wav"></audio></p>)");
    EXPECT_EQ(s::audition_page_tail().substr(0, 1), "\n");
    EXPECT_TRUE(s::audition_page_tail().ends_with("</body></html>"));
}

TEST(SoundBank, WritesEffectsPageAndDocumentLast) {
    const auto source = install_with({effect(0, 5, 255), effect(3, 8, 0), effect(1, 2, 3)});
    fx::MemoryOutput out;
    ASSERT_EQ(run_error(source, out), "ok");
    EXPECT_EQ(out.written, (std::vector<std::string>{"sounds/000.wav", "sounds/001.wav", "sounds/002.wav",
                                                     "sounds/index.html", "sounds/bank.sounds"}));
    const std::string& wav = out.files.at("sounds/001.wav");
    ASSERT_EQ(wav.size(), 52u);
    EXPECT_EQ(wav.substr(44), std::string(8, '\x5A'));

    const std::string& page = out.files.at("sounds/index.html");
    EXPECT_EQ(page, std::string(s::audition_page_head()) + s::audition_page_element(0, 0, true) +
                        s::audition_page_element(1, 1, false) + s::audition_page_element(2, 3, false) +
                        std::string(s::audition_page_tail()));

    const std::string& doc = out.files.at("sounds/bank.sounds");
    const std::string effects =
        R"({"effects":[{"repetitions":0,"sample_rate":22050,"channels":1,"bits_per_sample":8,"base_volume":100},)"
        R"({"repetitions":1,"sample_rate":22050,"channels":2,"bits_per_sample":16,"base_volume":100},)"
        R"({"repetitions":3,"sample_rate":22050,"channels":1,"bits_per_sample":16,"base_volume":100}],"surface_sounds":[[)";
    EXPECT_EQ(doc.substr(0, effects.size()), effects);
    const std::string tail =
        R"(,"music":{"enabled":true,"volume":100,"world_tracks":{"2":-1,"10":5}},"enabled":false,"speech":true,)"
        R"("subtitles":false,"master_volume":200,"sound_distance":null})";
    ASSERT_GT(doc.size(), tail.size());
    EXPECT_EQ(doc.substr(doc.size() - tail.size()), tail);

    auto back = kelva_base::json::read_document<s::SoundBank>(doc);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->effects.size(), 3u);
    EXPECT_EQ(back->surface_sounds.rows()[1][12], 40);
    ASSERT_TRUE(back->music);
    EXPECT_EQ(back->music->world_tracks.at(10), 5);
    EXPECT_EQ(kelva_base::json::to_compact(*back), doc);
}

TEST(SoundBank, EmptyBankAndMusicAbsentOnRead) {
    const auto source = install_with({});
    fx::MemoryOutput out;
    ASSERT_EQ(run_error(source, out), "ok");
    EXPECT_EQ(out.files.at("sounds/index.html"), std::string(s::audition_page_head()) + std::string(s::audition_page_tail()));
    EXPECT_EQ(out.files.at("sounds/bank.sounds").substr(0, 14), R"({"effects":[],)");

    auto bank = *kelva_base::json::read_document<s::SoundBank>(out.files.at("sounds/bank.sounds"));
    bank.music.reset();
    const std::string without = kelva_base::json::to_compact(bank);
    EXPECT_NE(without.find(R"("music":null)"), std::string::npos);
    EXPECT_EQ(*kelva_base::json::read_document<s::SoundBank>(without), bank);
    // An older document without the member reads as no music.
    std::string absent = without;
    absent.erase(absent.find(R"("music":null,)"), 13);
    auto read = kelva_base::json::read_document<s::SoundBank>(absent);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_FALSE(read->music);
}

TEST(SoundBank, Refusals) {
    struct Case {
        const char* name;
        std::vector<fx::SfxEffectFields> effects;
        std::string error;
        std::vector<std::string> written;
    };
    auto looped = [](std::uint32_t offset, std::uint32_t end) {
        auto e = effect(0, 4);
        e.loop_offset = offset;
        e.loop_end = end;
        return e;
    };
    auto rate0 = effect(0, 4);
    rate0.sample_rate = 0;
    const std::vector<Case> cases = {
        {"partial frame", {effect(0, 3), effect(3, 4002)}, "invalid PCM layout", {"sounds/000.wav"}},
        {"rate 0", {rate0}, "invalid PCM layout", {}},
        {"loop offset", {looped(1, 0xFFFFFFFFu)}, "unsupported partial sound loop", {}},
        {"loop end", {effect(0, 1), looped(0, 100)}, "unsupported partial sound loop", {"sounds/000.wav"}},
    };
    for (const auto& c : cases) {
        fx::MemoryOutput out;
        EXPECT_EQ(run_error(install_with(c.effects), out), c.error) << c.name;
        EXPECT_EQ(out.written, c.written) << c.name;
    }

    fx::MemoryOutput out;
    EXPECT_EQ(run_error(install_with({}, "[world]\nworld_map[3]=a.kvx\nworld_palette[3]=p.pal\nworld_redbook[3]=5x\n"), out),
              "WORLD.INI world_redbook[3]: invalid digit found in string");
    EXPECT_FALSE(out.files.contains("sounds/bank.sounds"));

    for (const char* missing : {"sound/main.sfx", "SYSTEM.INI", "SURFACE.INI", "WORLD.INI"}) {
        fx::MemorySource source;
        for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
                 {"sound/main.sfx", text_of(fx::write_sfx(fx::sfx_description("b"), {}))},
                 {"SYSTEM.INI", kSystemIni},
                 {"SURFACE.INI", fx::surface_ini_sample().text()},
                 {"WORLD.INI", kWorldIni}})
            if (name != missing) source.add(name, bytes);
        fx::MemoryOutput o;
        const std::string error = run_error(source, o);
        EXPECT_EQ(error.rfind("missing original file ", 0), 0u) << missing << ": " << error;
    }
    fx::MemorySource bad;
    bad.add("sound/MAIN.SFX", "junk");
    fx::MemoryOutput none;
    EXPECT_NE(run_error(bad, none), "ok");
    EXPECT_TRUE(none.written.empty());
}

TEST(SoundBank, EffectThousandKeepsItsDigits) {
    std::vector<fx::SfxEffectFields> effects(1001, effect(0, 1));
    fx::MemoryOutput out;
    ASSERT_EQ(run_error(install_with(effects), out), "ok");
    EXPECT_TRUE(out.files.contains("sounds/999.wav"));
    EXPECT_TRUE(out.files.contains("sounds/1000.wav"));
    EXPECT_NE(out.files.at("sounds/index.html").find(R"(src="1000.wav")"), std::string::npos);
}

TEST(SoundBank, SecondRunLeavesEveryFile) {
    fx::TempDir dir;
    fx::InstallBuilder install(dir.path());
    install.file("TOLV.EXE").folder("fxart").folder("maps");
    install.file("sound/MAIN.SFX", text_of(fx::write_sfx(fx::sfx_description("b"), {effect(0, 9), effect(3, 8, 255)})))
        .file("SYSTEM.INI", kSystemIni)
        .file("SURFACE.INI", fx::surface_ini_sample().text())
        .file("WORLD.INI", kWorldIni);
    const auto cache = dir / "cache";
    ASSERT_TRUE(kelva_assets::scene::export_sound_bank(install.root(), cache));
    std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> before;
    for (const auto& e : std::filesystem::recursive_directory_iterator(cache))
        if (e.is_regular_file()) before[e.path().string()] = {fx::read_file(e.path()), e.last_write_time()};
    ASSERT_EQ(before.size(), 4u);
    // Old times make a rewrite visible even on coarse clocks.
    for (const auto& [path, _] : before) fx::set_mtime(path, 1000000000);
    for (auto& [path, v] : before) v.second = std::filesystem::last_write_time(path);
    ASSERT_TRUE(kelva_assets::scene::export_sound_bank(install.root(), cache));
    for (const auto& [path, v] : before) {
        EXPECT_EQ(fx::read_file(path), v.first) << path;
        EXPECT_EQ(std::filesystem::last_write_time(path), v.second) << path;
    }
}
