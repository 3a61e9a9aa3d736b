// labels: sound
#include "assets/scene/sound_cache.hpp"
#include "assets/sound/dialogue_export.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "assets/sound/records_json.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"
#include "fixtures/ykd_writer.hpp"

namespace fx = kelva_fixtures;
namespace s = kelva_assets::sound;
using kelva_assets::scene::export_dialogue_cache;

namespace {

std::string text_of(const fx::ByteVec& b) { return std::string(b.begin(), b.end()); }

std::string dialogue_file() {
    return text_of(fx::write_ykd({
        {"ABCD", fx::ykd_payload("Hello", fx::YkdAudioFields{.type_id = 3, .sample_rate = 22050, .base_volume = 90,
                                                             .loop_flag = 255, .loop_offset = 4, .loop_end = 8,
                                                             .pcm = fx::ByteVec(88200, 7)})},
        {"quit", fx::ykd_payload("Bye", std::nullopt)},
        {"bad1", fx::ykd_payload("caf\xc3\xa9", std::nullopt)},
        {"bad2", fx::ykd_payload("x", fx::YkdAudioFields{.type_id = 0, .sample_rate = 0, .pcm = fx::ByteVec(2, 0)})},
    }));
}

fx::MemorySource install(std::string system = "[system]\nykd_filename=Speech/English.ykd\n") {
    fx::MemorySource source;
    source.add("SYSTEM.INI", std::move(system)).add("speech/ENGLISH.YKD", dialogue_file());
    return source;
}

std::string run(const fx::MemorySource& source, std::string_view path, fx::MemoryOutput& out) {
    auto done = export_dialogue_cache(source, path, out);
    return done ? "ok" : done.error().message();
}

}  // namespace

TEST(DialogueExport, EitherPathWritesBothFiles) {
    for (const char* path : {"dialogue/41424344.wav", "dialogue/41424344.dialogue"}) {
        fx::MemoryOutput out;
        ASSERT_EQ(run(install(), path, out), "ok") << path;
        EXPECT_EQ(out.written, (std::vector<std::string>{"dialogue/41424344.wav", "dialogue/41424344.dialogue"}));
        const std::string& wav = out.files.at("dialogue/41424344.wav");
        ASSERT_EQ(wav.size(), 44u + 88200u);
        EXPECT_EQ(wav.substr(44, 4), std::string(4, '\x07'));
        EXPECT_EQ(out.files.at("dialogue/41424344.dialogue"),
                  R"({"version":1,"label":[65,66,67,68],"text":"Hello","text_lifetime":75,"voice":{"audio":"dialogue/41424344.wav",)"
                  R"("base_volume":90,"sample_rate":22050,"channels":2,"bits_per_sample":16,"loop_flag":-1,"loop_offset":4,)"
                  R"("loop_end":8,"lifetime":256}})");
    }
    // The stored label is upper case; a lower-case request finds it.
    fx::MemoryOutput lower;
    ASSERT_EQ(run(install(), "dialogue/61626364.dialogue", lower), "ok");
    EXPECT_NE(lower.files.at("dialogue/61626364.dialogue").find(R"("label":[97,98,99,100])"), std::string::npos);
}

TEST(DialogueExport, LineWithoutVoice) {
    fx::MemoryOutput out;
    ASSERT_EQ(run(install(), "dialogue/71756974.dialogue", out), "ok");
    EXPECT_EQ(out.written, (std::vector<std::string>{"dialogue/71756974.dialogue"}));
    auto entry = kelva_base::json::read_document<s::DialogueEntry>(out.files.at("dialogue/71756974.dialogue"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text, "Bye");
    EXPECT_EQ(entry->text_lifetime, 45);
    EXPECT_FALSE(entry->voice);
}

TEST(DialogueExport, Refusals) {
    struct Case {
        std::string path;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"dialogue/4142434G.dialogue", "invalid dialogue cache path dialogue/4142434G.dialogue"},
        {"dialogue/4142434.dialogue", "invalid dialogue cache path dialogue/4142434.dialogue"},
        {"dialogue/41424344.json", "invalid dialogue cache path dialogue/41424344.json"},
        {"dialogue/41424344.DIALOGUE", "invalid dialogue cache path dialogue/41424344.DIALOGUE"},
        {"dialogue/4142434A.dialogue", "invalid dialogue cache path dialogue/4142434A.dialogue"},
        {"dialogue/../1424344.wav", "invalid dialogue cache path dialogue/../1424344.wav"},
        {"dialogue/41424344", "dialogue cache extension missing"},
        {"sound/41424344.wav", "dialogue cache directory missing"},
        {"Dialogue/41424344.wav", "dialogue cache directory missing"},
        {"dialogue/00000000.dialogue", "Speech/English.ykd: dialogue label \\0\\0\\0\\0"},
        {"dialogue/62616431.dialogue", "dialogue lifetime requires supported original ASCII text without embedded NUL"},
        {"dialogue/62616432.dialogue", "dialogue voice has unsupported sample rate or PCM layout"},
    };
    for (const auto& c : cases) {
        fx::MemoryOutput out;
        std::string got = run(install(), c.path, out);
        for (std::size_t p; (p = got.find('\0')) != std::string::npos;) got.replace(p, 1, "\\0");
        EXPECT_EQ(got, c.error) << c.path;
        EXPECT_TRUE(out.written.empty()) << c.path;
    }
    // The dialogue file name comes from SYSTEM.INI and resolves inside the install only.
    for (const char* name : {"../ENGLISH.YKD", "C:ENGLISH.YKD", "speech/../speech/ENGLISH.YKD"}) {
        fx::MemoryOutput out;
        EXPECT_EQ(run(install(std::string("[system]\nykd_filename=") + name + "\n"), "dialogue/41424344.wav", out),
                  std::string("invalid asset path ") + name);
    }
    fx::MemoryOutput out;
    EXPECT_EQ(run(install("[system]\n"), "dialogue/41424344.wav", out), "missing original file ENGLISH.YKD");
    fx::MemorySource no_system;
    EXPECT_EQ(run(no_system, "dialogue/41424344.wav", out), "missing original file SYSTEM.INI");
}

TEST(DialogueExport, SharedExporterAcrossTasks) {
    fx::TempDir dir;
    fx::InstallBuilder builder(dir.path());
    builder.file("TOLV.EXE").folder("fxart").folder("maps");
    builder.file("SYSTEM.INI", "[system]\nykd_filename=Speech/English.ykd\n").file("speech/ENGLISH.YKD", dialogue_file());
    auto exporter = s::open_dialogue_exporter({builder.root()}, dir / "cache");
    ASSERT_TRUE(exporter) << exporter.error().message();
    std::vector<std::thread> tasks;
    std::vector<int> ok(8, 0);
    for (int i = 0; i < 8; ++i)
        tasks.emplace_back([&, i] { ok[i] = s::export_dialogue_clip(*exporter, i % 2 ? 0x44434241u : 0x74697571u).ok(); });
    for (auto& t : tasks) t.join();
    for (int v : ok) EXPECT_EQ(v, 1);
    EXPECT_EQ(fx::read_file(dir / "cache" / "dialogue" / "41424344.wav").size(), 44u + 88200u);
    EXPECT_EQ(fx::read_file(dir / "cache" / "dialogue" / "71756974.dialogue").substr(0, 32), R"({"version":1,"label":[113,117,10)");
    EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "dialogue" / "71756974.wav"));
    EXPECT_EQ(s::export_dialogue_clip(*exporter, 0x5A5A5A5A).error().message(), "Speech/English.ykd: dialogue label zzzz");
}
