// labels: media
#include "formats/import/ykd.hpp"

#include <gtest/gtest.h>

#include "fixtures/ykd_writer.hpp"

using namespace kelva_fixtures;
using namespace olvex::import::ykd;

namespace {

std::string parse_failure(const ByteVec& bytes) {
    auto r = parse_ykd(bytes);
    return r ? std::string("ok") : r.error().display();
}

Label label(const char* s) { return {std::uint8_t(s[0]), std::uint8_t(s[1]), std::uint8_t(s[2]), std::uint8_t(s[3])}; }

ByteVec footer(std::uint32_t offset, std::uint32_t count, const char* tag = "RNAV") {
    ByteBuilder b;
    b.text(tag).u32le(offset).u32le(count);
    return b.bytes;
}

}  // namespace

TEST(YkdReader, ReadsTextAndVoicedEntries) {
    YkdAudioFields audio{.type_id = 1, .sample_rate = 22050, .base_volume = 80, .loop_flag = 1, .loop_offset = 2,
                       .loop_end = 6, .pcm = {1, 2, 3, 4, 5, 6}};
    ByteVec text_only = ykd_payload("Hello there", std::nullopt);
    text_only.push_back(0x55);  // extra bytes after the text are ignored
    auto bytes = write_ykd({{"AB01", text_only}, {"AB02", ykd_payload("Voiced", audio)}});
    auto file = parse_ykd(bytes);
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_EQ(file->entry_count, 2u);
    ASSERT_EQ(file->entries.size(), 2u);
    EXPECT_EQ(file->entries[0].label, label("AB01"));
    EXPECT_EQ(file->entries[0].text, "Hello there");
    EXPECT_FALSE(file->entries[0].audio);
    const auto& voiced = file->entries[1];
    ASSERT_TRUE(voiced.audio);
    EXPECT_EQ(voiced.text, "Voiced");
    EXPECT_EQ(voiced.audio->type_id, 1);
    EXPECT_EQ(voiced.audio->sample_rate, 22050u);
    EXPECT_EQ(voiced.audio->base_volume, 80);
    EXPECT_EQ(voiced.audio->loop_flag, 1);
    EXPECT_EQ(voiced.audio->loop_offset, 2u);
    EXPECT_EQ(voiced.audio->loop_end, 6u);
    EXPECT_EQ(voiced.audio->length, 6u);
    EXPECT_EQ(voiced.audio->pcm, audio.pcm);

    // A single payload read on its own gives the same entry as the whole-file read.
    auto single = parse_ykd_entry(label("AB02"), ykd_payload("Voiced", audio));
    ASSERT_TRUE(single);
    EXPECT_EQ(*single, voiced);
}

TEST(YkdReader, FooterAndIndex) {
    auto empty = parse_ykd(footer(0, 0));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->entries.empty());
    EXPECT_EQ(empty->entry_count, 0u);

    // The streaming reader: only the file's tail is given to the footer step.
    auto bytes = write_ykd({{"ABCD", ykd_payload("x", std::nullopt)}});
    auto tail = std::span<const std::uint8_t>(bytes).last(12);
    auto f = parse_ykd_footer(tail);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->entry_count, 1u);
    auto table = std::span<const std::uint8_t>(bytes).subspan(f->index_offset, 12);
    auto index = parse_ykd_index(table, 0, 1, bytes.size());
    ASSERT_TRUE(index);
    EXPECT_EQ((*index)[0], (YkdIndexEntry{label("ABCD"), 0, 7}));
}

TEST(YkdReader, FileFailures) {
    // Label ABCD, offset 100, length 50 in a 120-byte file.
    ByteBuilder past;
    past.zeros(96).fixed("ABCD", 4).u32le(100).u32le(50).raw(footer(96, 1));
    past.bytes.resize(120 - 12);
    past.raw(footer(96, 1));
    ByteBuilder tiny;
    tiny.raw({0, 0, 5, 0, 0}).fixed("ABCD", 4).u32le(0).u32le(5).raw(footer(5, 1));
    struct Case {
        const char* name;
        ByteVec bytes;
        std::string display;
    };
    const Case cases[] = {
        {"11 bytes", ByteVec(11, 0), "Parse error: YKD file too small for footer"},
        {"RNAX", footer(0, 0, "RNAX"), "Parse error: YKD footer tag mismatch: expected RNAV, got \"RNAX\""},
        {"table past end", footer(4, 1), "Parse error: YKD index table extends beyond file (need 16 bytes, have 12)"},
        {"huge count", footer(0, 0xFFFFFFFF),
         "Parse error: YKD index table extends beyond file (need 51539607540 bytes, have 12)"},
        {"payload past end", past.bytes,
         "Parse error: index 0 (tag 'ABCD'): payload extends beyond file (150 > 120)"},
        {"payload too small", tiny.bytes,
         "Parse error: index 0 (tag 'ABCD'): Parse error: entry 'ABCD': payload too small (5 < 6)"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_failure(c.bytes), c.display) << c.name;
}

TEST(YkdReader, EntryCases) {
    auto payload_of = [](std::size_t total, std::uint8_t subtype, std::size_t text_len) {
        ByteVec p(total, 0);
        p[1] = subtype;
        p[2] = std::uint8_t(text_len);
        p[3] = std::uint8_t(text_len >> 8);
        for (std::size_t i = 6; i < std::min(total, 6 + text_len); ++i) p[i] = 'a';
        return p;
    };
    ByteVec voiced49 = payload_of(49, 1, 10);
    ByteVec bad_type = payload_of(49, 1, 10);
    bad_type[16] = 4;
    ByteVec pcm_long = payload_of(49, 1, 10);
    pcm_long[16 + 22] = 1;
    ByteVec text_long = payload_of(8, 7, 10);
    struct Case {
        const char* name;
        ByteVec payload;
        std::string result;
    };
    const Case cases[] = {
        {"5 bytes", ByteVec(5, 0), "entry 'ABCD': payload too small (5 < 6)"},
        {"text past payload, odd subtype", text_long, "entry 'ABCD': string extends beyond payload (16 > 8)"},
        {"48 bytes voiced", payload_of(48, 1, 10), "entry 'ABCD': not enough bytes for audio header at offset 16"},
        {"49 bytes voiced", voiced49, "ok"},
        {"type 4", bad_type, "audio header: unknown type_id 4"},
        {"pcm past payload", pcm_long, "entry 'ABCD': PCM data extends beyond payload (50 > 49)"},
        {"subtype 2", payload_of(6, 2, 0), "entry 'ABCD': unknown subtype 2"},
        {"subtype 0 exact", payload_of(16, 0, 10), "ok"},
    };
    for (const auto& c : cases) {
        auto r = parse_ykd_entry(label("ABCD"), c.payload);
        EXPECT_EQ(r ? std::string("ok") : r.error().message(), c.result) << c.name;
    }
    auto voiced = parse_ykd_entry(label("ABCD"), voiced49);
    ASSERT_TRUE(voiced && voiced->audio);
    EXPECT_TRUE(voiced->audio->pcm.empty());
    EXPECT_EQ(voiced->text, "aaaaaaaaaa");

    auto lone = parse_ykd_entry(label("ABCD"), ykd_payload("caf\xE9!", std::nullopt));
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->text, "caf\xEF\xBF\xBD!");
}

TEST(YkdReader, SharedPayloadsAreBoundedInTheWholeFileRead) {
    // One payload named by many records: each record is decoded into its own copy.
    auto file_with = [](std::size_t records) {
        ByteBuilder b;
        const ByteVec payload = ykd_payload(std::string(60000, 'a'), std::nullopt);
        b.raw(payload);
        const std::size_t table = b.size();
        for (std::size_t i = 0; i < records; ++i) b.fixed("LINE", 4).u32le(0).u32le(std::uint32_t(payload.size()));
        b.raw(footer(std::uint32_t(table), std::uint32_t(records)));
        return b.bytes;
    };
    auto shared = parse_ykd(file_with(3));
    ASSERT_TRUE(shared) << shared.error().display();
    ASSERT_EQ(shared->entries.size(), 3u);
    EXPECT_EQ(shared->entries[2].text, shared->entries[0].text);

    const ByteVec many = file_with(1200);
    const std::uint64_t total = 1200ull * 60006, budget = many.size() + 67108864ull;
    EXPECT_EQ(parse_failure(many), "Parse error: YKD index payloads total " + std::to_string(total) +
                                       " bytes, more than " + std::to_string(budget) + " can be decoded");
}
