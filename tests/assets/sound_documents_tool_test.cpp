// labels: sound readers tool
// Our compact sound documents are exactly what python's compact json.dumps
// makes of their parse: same member order, escapes and number forms.
#include <gtest/gtest.h>

#include "assets/sound/records_json.hpp"
#include "fixtures/tools.hpp"

namespace {

namespace s = kelva_assets::sound;
namespace fx = kelva_fixtures;

void expect_python_agrees(const std::string& ours) {
    const auto r = fx::python_compact_dump(ours);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ours);
}

TEST(SoundDocumentsTool, CompactTextEqualsPythonDump) {
    if (!fx::find_tool("python3")) GTEST_SKIP() << "python3 not installed";
    s::SoundBank bank;
    bank.effects = {{0, 4294967295u, 65535, 16, 255}, {255, 0, 0, 0, 0}};
    std::vector<s::SurfaceRow> rows(s::kSurfaceRows, s::SurfaceRow(s::kSurfaceRowLength, 0));
    rows[11][255] = 65535;
    bank.surface_sounds = *s::validate_surface_sounds(rows);
    bank.music = kelva_assets::disc::MusicSettings{false, -2147483647 - 1, {{0, -1}, {10, 2147483647}, {4294967295u, 5}}};
    bank.master_volume = -7;
    bank.sound_distance = 2147483647;
    expect_python_agrees(kelva_base::json::to_compact(bank));
    bank.music.reset();
    bank.sound_distance.reset();
    expect_python_agrees(kelva_base::json::to_compact(bank));

    s::DialogueEntry entry{4294967295u, {0, 255, 65, 9}, "\"q\" \\ / \n\t\r\b\f \x01\x1f\x7f é 𝄞", -5, std::nullopt};
    expect_python_agrees(kelva_base::json::to_compact(entry));
    entry.voice = s::DialogueVoice{"dialogue/0AFF4109.wav", 255, 4294967295u, 65535, 65535, -128, 0, 4294967295u,
                                   -2147483647 - 1};
    expect_python_agrees(kelva_base::json::to_compact(entry));
}

}  // namespace
