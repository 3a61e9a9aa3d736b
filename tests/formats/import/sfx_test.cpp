// labels: media
#include "formats/import/sfx.hpp"

#include <gtest/gtest.h>

#include "fixtures/sfx_writer.hpp"

using namespace kelva_fixtures;
using olvex::OlvexError;
using olvex::import::sfx::parse_sfx;

namespace {

std::string failure(const ByteVec& bytes) {
    auto r = parse_sfx(bytes);
    return r ? std::string("ok") : r.error().display();
}

}  // namespace

TEST(SfxReader, ReadsEffectsInFileOrder) {
    SfxEffectFields a{.type_id = 1, .sample_rate = 22050, .base_volume = 90, .repetitions = 255, .loop_offset = 4,
                    .loop_end = 8, .pcm = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    SfxEffectFields empty{.type_id = 3, .sample_rate = 11025, .pcm = {}};
    SfxEffectFields c{.type_id = 2, .sample_rate = 44100, .repetitions = 3, .pcm = {0xAA, 0xBB}};
    auto bytes = write_sfx(sfx_description("Effects"), {a, empty, c});
    bytes.insert(bytes.end(), {9, 9, 9});  // trailing bytes are ignored
    auto bank = parse_sfx(bytes);
    ASSERT_TRUE(bank) << bank.error().display();
    EXPECT_EQ(bank->description, "Effects");
    ASSERT_EQ(bank->effects.size(), 3u);
    EXPECT_EQ(bank->effects[0].type_id, 1);
    EXPECT_EQ(bank->effects[0].sample_rate, 22050u);
    EXPECT_EQ(bank->effects[0].base_volume, 90);
    EXPECT_EQ(bank->effects[0].repetitions, 255);
    EXPECT_EQ(bank->effects[0].loop_offset, 4u);
    EXPECT_EQ(bank->effects[0].loop_end, 8u);
    EXPECT_EQ(bank->effects[0].pcm, a.pcm);
    EXPECT_TRUE(bank->effects[1].pcm.empty());
    EXPECT_EQ(bank->effects[1].type_id, 3);
    EXPECT_EQ(bank->effects[2].pcm, c.pcm);
    EXPECT_EQ(bank->effects[2].loop_end, 0xFFFFFFFFu);
}

TEST(SfxReader, Descriptions) {
    struct Case {
        ByteVec field;
        std::string text;
    };
    ByteVec inner_nul = sfx_description("ab");
    inner_nul[3] = 'c';  // "ab\0c": the inner NUL stays
    ByteVec leading = sfx_description("");
    leading[2] = 'x';
    ByteVec bad = sfx_description("a");
    bad[1] = 0xFF;
    const Case cases[] = {
        {sfx_description("Effects"), "Effects"},
        {ByteVec(32, 0), ""},
        {inner_nul, std::string("ab\0c", 4)},
        {leading, "x"},
        {bad, "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        auto bank = parse_sfx(write_sfx(c.field, {}));
        ASSERT_TRUE(bank);
        EXPECT_EQ(bank->description, c.text);
        EXPECT_TRUE(bank->effects.empty());
    }
}

TEST(SfxReader, Failures) {
    const ByteVec base = write_sfx(sfx_description("x"), {});
    ByteVec riff = base;
    std::copy_n("RIFF", 4, riff.begin());
    ByteVec bad_second = base;
    std::copy_n("FX\"\n", 4, bad_second.begin() + 44);
    ByteVec short26 = write_sfx(sfx_description("x"), {}, 1);
    short26.resize(52 + 26);
    // Two declared effects in 52 + 54 bytes: the first with 10 PCM bytes leaves 17 for the second header.
    ByteVec two = write_sfx(sfx_description("x"), {{.pcm = ByteVec(10, 1)}}, 2);
    two.resize(52 + 54);
    ByteVec bad_type = write_sfx(sfx_description("x"), {{.type_id = 4, .pcm = {}, .length_override = 1000}});
    ByteVec third_long = write_sfx(sfx_description("x"), {{.pcm = {1}}, {.pcm = {2}}, {.pcm = {3}, .length_override = 2}});

    struct Case {
        const char* name;
        ByteVec bytes;
        std::string display;
    };
    const Case cases[] = {
        {"51 bytes", ByteVec(base.begin(), base.begin() + 51), "I/O error: failed to fill whole buffer"},
        {"RIFF", riff, "Parse error: expected FXHD tag, got \"RIFF\""},
        {"second tag escaped", bad_second, "Parse error: expected FXDT tag, got \"FX\\\"\\n\""},
        {"count over quick bound", short26, "Parse error: SFX effect count exceeds file length"},
        {"second header cut", two, "I/O error: failed to fill whole buffer"},
        {"type 4 before payload", bad_type, "Parse error: effect 0: unknown audio type_id 4"},
        {"third payload long", third_long, "Parse error: SFX effect 2: PCM payload exceeds file length"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.bytes), c.display) << c.name;
    EXPECT_EQ(parse_sfx(riff).error().kind(), OlvexError::Kind::Parse);
    EXPECT_EQ(parse_sfx(two).error().kind(), OlvexError::Kind::Io);
}

TEST(SfxReader, HugeCountIsRefusedBeforeAllocating) {
    auto bytes = write_sfx(sfx_description("x"), {}, 0xFFFFFFFFu);
    EXPECT_EQ(failure(bytes), "Parse error: SFX effect count exceeds file length");
}
