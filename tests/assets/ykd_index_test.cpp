// labels: sound
#include "assets/dialogue/dialogue_file.hpp"
#include "assets/hud_export/ykd_index.hpp"

#include <gtest/gtest.h>

#include "fixtures/memory_source.hpp"
#include "fixtures/ykd_writer.hpp"

namespace fx = kelva_fixtures;
using kelva_assets::source::OriginalRangeReader;

namespace {

std::string as_text(const fx::ByteVec& bytes) { return std::string(bytes.begin(), bytes.end()); }

fx::ByteVec footer(std::uint32_t offset, std::uint32_t count, std::string_view tag = "RNAV") {
    fx::ByteBuilder b;
    b.text(tag).u32le(offset).u32le(count);
    return b.bytes;
}

olvex::OlvexResult<std::vector<olvex::import::ykd::YkdIndexEntry>> index_of(const fx::ByteVec& file) {
    fx::MemorySource source;
    source.add("ENGLISH.YKD", as_text(file));
    OriginalRangeReader reader(source, "ENGLISH.YKD", file.size());
    return kelva_assets::hud_export::read_ykd_index(reader);
}

std::string index_error(const fx::ByteVec& file) {
    auto got = index_of(file);
    return got ? "ok" : got.error().message();
}

}  // namespace

TEST(YkdIndex, FooterAndTableChecks) {
    EXPECT_TRUE(index_of(footer(0, 0))->empty());
    EXPECT_EQ(index_error(fx::ByteVec(11, 0)), "YKD file too small for footer");
    EXPECT_EQ(index_error({}), "YKD file too small for footer");
    EXPECT_NE(index_error(footer(0, 0, "RNAX")).find("YKD footer tag mismatch: expected RNAV, got"), std::string::npos);
    const std::string beyond = "YKD index table extends beyond data region";
    EXPECT_EQ(index_error(footer(0, 1)), beyond);
    // The table fits in the file but reaches into the footer.
    fx::ByteBuilder into_footer;
    into_footer.zeros(8).raw(footer(0, 1));
    EXPECT_EQ(index_error(into_footer.bytes), beyond);
    // 64-bit sums: a huge count never wraps into an accepted size.
    EXPECT_EQ(index_error(footer(0xFFFFFFFFu, 0xFFFFFFFFu)), beyond);

    // A payload ending exactly at the file end is accepted; one byte more is not.
    auto with_payload_end = [](std::uint32_t length) {
        fx::ByteBuilder b;
        b.text("abcd").u32le(0).u32le(length);
        b.raw(footer(0, 1));
        return b.bytes;
    };
    auto ok = index_of(with_payload_end(24));
    ASSERT_TRUE(ok) << ok.error().message();
    EXPECT_EQ((*ok)[0].length, 24u);
    EXPECT_EQ(index_error(with_payload_end(25)), "index 0 (tag 'abcd'): payload extends beyond file (25 > 24)");
}

TEST(YkdIndex, MembersOnDemand) {
    const auto file = fx::write_ykd({{"ab01", fx::ykd_payload("first", std::nullopt)},
                                     {"ZZ02", fx::ykd_payload("second", fx::YkdAudioFields{.pcm = {1, 2, 3}})},
                                     {"bad!", {1, 2}}});
    fx::MemorySource source;
    source.add("ENGLISH.YKD", as_text(file));
    OriginalRangeReader reader(source, "ENGLISH.YKD", file.size());
    auto index = kelva_assets::hud_export::read_ykd_index(reader);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->size(), 3u);
    auto second = kelva_assets::hud_export::read_ykd_member(*index, reader, 1);
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(second->text, "second");
    ASSERT_TRUE(second->audio);
    EXPECT_EQ(second->audio->pcm, (fx::ByteVec{1, 2, 3}));
    EXPECT_EQ(kelva_assets::hud_export::read_ykd_member(*index, reader, 3).error().message(), "YKD index 3: member missing");
    auto bad = kelva_assets::hud_export::read_ykd_member(*index, reader, 2);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message().rfind("YKD index 2: ", 0), 0u) << bad.error().message();

    source.failing = true;
    OriginalRangeReader failing(source, "ENGLISH.YKD", file.size());
    auto io = kelva_assets::hud_export::read_ykd_index(failing);
    ASSERT_FALSE(io);
    EXPECT_EQ(io.error().kind(), olvex::OlvexError::Kind::Io);
}

TEST(DialogueFile, LabelLookupFoldsBothSides) {
    namespace d = kelva_assets::dialogue;
    const auto file = fx::write_ykd({{"ab01", fx::ykd_payload("lower", std::nullopt)},
                                     {"XY02", fx::ykd_payload("upper", std::nullopt)},
                                     {"xy02", fx::ykd_payload("later", std::nullopt)},
                                     {"brk!", {1}}});
    fx::MemorySource source;
    source.add("Dialog/English.ykd", as_text(file)).add("BROKEN.YKD", "RNAV");
    auto opened = d::open_dialogue_file(source, "DIALOG/ENGLISH.YKD");
    ASSERT_TRUE(opened) << opened.error().message();
    auto number = [](const char* s) { return d::label_number({std::uint8_t(s[0]), std::uint8_t(s[1]), std::uint8_t(s[2]), std::uint8_t(s[3])}); };
    EXPECT_EQ(d::dialogue_label(*opened, number("AB01"))->text, "lower");
    EXPECT_EQ(d::dialogue_label(*opened, number("ab01"))->text, "lower");
    // A label stored in capitals is found, the first of equal folds wins.
    EXPECT_EQ(d::dialogue_label(*opened, number("xy02"))->text, "upper");
    EXPECT_EQ(d::dialogue_label(*opened, number("QQ99")).error().message(), "DIALOG/ENGLISH.YKD: dialogue label qq99");
    auto broken = d::dialogue_label(*opened, number("BRK!"));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message(), "DIALOG/ENGLISH.YKD: dialogue label brk!");
    EXPECT_FALSE(broken.error().causes().empty());

    EXPECT_EQ(d::open_dialogue_file(source, "MISSING.YKD").error().message(), "missing original file MISSING.YKD");
    auto directory = d::open_dialogue_file(source, "BROKEN.YKD");
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().message(), "BROKEN.YKD: dialogue directory");

    const std::uint8_t bytes[] = {0x41, 0x0A, 0xFF, 0x00};
    EXPECT_EQ(d::hex_label(bytes), "410aff00");
    EXPECT_EQ(d::label_number({0x41, 0x42, 0x43, 0x44}), 0x44434241u);
    EXPECT_EQ(d::label_bytes(0x44434241u), (olvex::import::ykd::Label{0x41, 0x42, 0x43, 0x44}));
}
