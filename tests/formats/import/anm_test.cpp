// labels: media
#include "formats/import/anm.hpp"

#include <gtest/gtest.h>

#include "fixtures/anm_writer.hpp"

using namespace kelva_fixtures;
using namespace olvex::import::anm;

namespace {

std::string failure(const ByteVec& b) {
    auto r = parse_anm(b);
    return r ? std::string("ok") : r.error().message();
}

// A one-page animation with the given records on a 4 × 1 frame.
AnmFields four(std::vector<ByteVec> records) {
    AnmFields s;
    s.records = std::move(records);
    return s;
}

const ByteVec kNoop = anm_record({});

}  // namespace

TEST(AnmReader, DecodesFramesPagesAndPalette) {
    ByteVec palette(1024, 0);
    palette[4 * 3 + 0] = 10;  // blue
    palette[4 * 3 + 1] = 20;  // green
    palette[4 * 3 + 2] = 30;  // red
    std::vector<ByteVec> frames;
    for (int f = 0; f < 5; ++f) {
        ByteVec canvas(8 * 6);
        for (std::size_t i = 0; i < canvas.size(); ++i) canvas[i] = std::uint8_t((i + f * (i % 3)) % 9);
        frames.push_back(canvas);
    }
    AnmFields layout = anm_from_frames(8, 6, frames, palette);
    layout.records_per_page = {2, 3};
    auto anim = parse_anm(write_anm(layout));
    ASSERT_TRUE(anim) << anim.error().display();
    ASSERT_EQ(anim->frames.size(), 5u);
    for (int f = 0; f < 5; ++f) EXPECT_EQ(anim->frames[f].pixels, frames[f]) << f;
    EXPECT_EQ(anim->frames[0].palette[9], 30);
    EXPECT_EQ(anim->frames[0].palette[10], 20);
    EXPECT_EQ(anim->frames[0].palette[11], 10);
    EXPECT_EQ(anim->frames[4].width, 8);
    ASSERT_EQ(anim->pages.size(), 2u);
    EXPECT_EQ(anim->pages[1], (AnmPage{2, 3, std::uint16_t(layout.records[2].size() + layout.records[3].size() + layout.records[4].size())}));
    EXPECT_EQ(anim->records.size(), 5u);
    EXPECT_EQ(anim->frame_rate, 10);
    EXPECT_EQ(anim->declared_frames, 5u);
    EXPECT_FALSE(anim->ring_record);
}

TEST(AnmReader, RecordOperations) {
    ByteVec canvas{1, 1, 1, 1};
    struct Case {
        const char* name;
        ByteVec ops;  // before the end operation
        ByteVec result;
    };
    const Case cases[] = {
        {"dump three", {0x03, 'a', 'b', 'c'}, {'a', 'b', 'c', 1}},
        {"short run", {0x00, 0x04, 0x09}, {9, 9, 9, 9}},
        {"skip two", {0x82, 0x02, 7, 8}, {1, 1, 7, 8}},
        {"long skip", {0x80, 0x03, 0x00, 0x01, 5}, {1, 1, 1, 5}},
        {"0x4000 is passed over", {0x80, 0x00, 0x40, 0x01, 5}, {5, 1, 1, 1}},
        {"0xC000 has no value byte", {0x80, 0x00, 0xC0, 0x01, 5}, {5, 1, 1, 1}},
        {"long dump", {0x80, 0x02, 0x80, 6, 7}, {6, 7, 1, 1}},
        {"long run", {0x80, 0x03, 0xC0, 4}, {4, 4, 4, 1}},
        {"nothing", {}, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        ByteVec work = canvas;
        auto err = apply_record(anm_record(c.ops), work);
        EXPECT_FALSE(err) << c.name << ": " << err->message();
        EXPECT_EQ(work, c.result) << c.name;
    }
}

TEST(AnmReader, RecordFailures) {
    auto raw = [](ByteVec tail) {
        ByteVec r{0x42, 0, 0, 0};
        r.insert(r.end(), tail.begin(), tail.end());
        return r;
    };
    struct Case {
        const char* name;
        ByteVec record;
        const char* message;
    };
    const Case cases[] = {
        {"six bytes", {0x42, 0, 0, 0, 0x80, 0}, "ANM: unsupported bitmap record"},
        {"not B", {0x43, 0, 0, 0, 0x80, 0, 0}, "ANM: unsupported bitmap record"},
        {"second byte", {0x42, 1, 0, 0, 0x80, 0, 0}, "ANM: unsupported bitmap record"},
        {"skip past frame", anm_record({0x80, 0x05, 0x00}), "ANM: operation exceeds frame bounds"},
        {"skip 0x4002 keeps bit 14", anm_record({0x80, 0x02, 0x40}), "ANM: operation exceeds frame bounds"},
        {"dump past frame", anm_record({0x05, 1, 2, 3, 4, 5}), "ANM: operation exceeds frame bounds"},
        {"invalid long", anm_record({0x80, 0x00, 0x80}), "ANM: invalid long operation"},
        {"long op cut", raw({0x81, 0x80, 0x00}), "ANM: truncated long operation"},
        {"short run cut", raw({0x81, 0x81, 0x00}), "ANM: truncated short run"},
        {"run value missing", raw({0x81, 0x00, 0x02}), "ANM: missing run value"},
        {"long run value missing", raw({0x81, 0x80, 0x02, 0xC0}), "ANM: missing run value"},
        {"dump cut", raw({0x81, 0x03, 1, 2}), "ANM: truncated literal data"},
        {"dump ends the record", raw({0x81, 0x02, 1, 2}), "ANM: missing record terminator"},
        {"0x4000 ends the record", raw({0x80, 0x00, 0x40}), "ANM: missing record terminator"},
    };
    for (const auto& c : cases) {
        ByteVec canvas(4, 0);
        auto err = apply_record(c.record, canvas);
        ASSERT_TRUE(err) << c.name;
        EXPECT_EQ(err->display(), std::string("Parse error: ") + c.message) << c.name;
    }
}

TEST(AnmReader, RingRecord) {
    // Ring bytes 1 and 0: the last record is kept undecoded, even when broken.
    AnmFields layout = four({anm_record({0x01, 5}), ByteVec{0x42, 0, 0, 0, 0x80, 0x00, 0x80}});
    layout.ring = 1;
    auto anim = parse_anm(write_anm(layout));
    ASSERT_TRUE(anim) << anim.error().display();
    EXPECT_EQ(anim->frames.size(), 1u);
    ASSERT_TRUE(anim->ring_record);
    EXPECT_EQ(anim->ring_record->size(), 7u);
    EXPECT_FALSE(anim->ring_valid);
    layout.ring_valid = 1;
    EXPECT_EQ(failure(write_anm(layout)), "ANM: invalid long operation");
    // A 7-byte record with only the end operation repeats the previous frame.
    auto repeat = parse_anm(write_anm(four({anm_record({0x02, 3, 4}), kNoop})));
    ASSERT_TRUE(repeat);
    EXPECT_EQ(repeat->frames[1].pixels, repeat->frames[0].pixels);
    EXPECT_EQ(repeat->frames[1].pixels, (ByteVec{3, 4, 0, 0}));
}

TEST(AnmReader, ContainerFailures) {
    const ByteVec good = write_anm(four({kNoop, kNoop}));
    auto patched = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes, ByteVec base = {}) {
        ByteVec b = base.empty() ? good : base;
        std::size_t i = at;
        for (auto v : bytes) b[i++] = v;
        return b;
    };
    ByteVec tags_ok_short(good.begin(), good.begin() + 1279);
    AnmFields big = four({kNoop});
    big.width = 320;
    big.height = 200;
    ByteVec frames4195 = patched(8, {0x63, 0x10, 0, 0}, write_anm(big));  // 4195 records declared
    frames4195.resize(4195 * 7 + 10, 0);
    AnmFields ring_only = four({kNoop});
    ring_only.ring = 1;
    ByteVec table_cut(good.begin(), good.begin() + kAnmPageTable + 1535);
    ByteVec page_cut(good.begin(), good.end() - 1);
    ByteVec two_pages = write_anm([] {
        AnmFields s = four({kNoop, kNoop});
        s.records_per_page = {1, 1};
        return s;
    }());
    struct Case {
        const char* name;
        ByteVec bytes;
        const char* message;
    };
    const Case cases[] = {
        {"1279 bytes", tags_ok_short, "ANM: invalid or truncated LPF header"},
        {"no LPF tag", patched(0, {'L', 'P', 'F', 'X'}), "ANM: invalid or truncated LPF header"},
        {"no ANIM tag", patched(16, {'A', 'N', 'I', 'N'}), "ANM: invalid or truncated LPF header"},
        {"largest page count 255", patched(4, {255, 0}), "ANM: unsupported LPF layout or codec"},
        {"page count 0", patched(6, {0, 0}), "ANM: unsupported LPF layout or codec"},
        {"page count 257", patched(6, {1, 1}), "ANM: unsupported LPF layout or codec"},
        {"variant 1", patched(24, {1}), "ANM: unsupported LPF layout or codec"},
        {"ring 2", patched(26, {2}), "ANM: unsupported LPF layout or codec"},
        {"compression 2", patched(29, {2}), "ANM: unsupported LPF layout or codec"},
        {"bitmap type 0", patched(31, {0}), "ANM: unsupported LPF layout or codec"},
        {"zero width", patched(20, {0, 0}), "Image dimensions must contain 1..16777216 pixels"},
        {"ring leaves no frame", write_anm(ring_only), "ANM: invalid or excessive frame count"},
        {"zero records", patched(8, {0, 0, 0, 0}), "ANM: invalid or excessive frame count"},
        {"4195 frames of 320 x 200", frames4195, "ANM: invalid or excessive frame count"},
        {"more frames than bytes / 7", patched(8, {0xFF, 0x01, 0, 0}), "ANM: invalid or excessive frame count"},
        {"zero frame rate", patched(68, {0, 0}), "ANM: zero frame rate"},
        {"table overlaps palette", patched(14, {0xFF, 0x04}), "ANM: page table overlaps palette"},
        {"table cut", table_cut, "ANM: truncated page table"},
        {"split record", patched(kAnmPageTable + 2, {0x01, 0x40}), "ANM: empty page or split record"},
        {"empty page", patched(kAnmPageTable + 2, {0, 0}), "ANM: empty page or split record"},
        {"range outside index", patched(kAnmPageTable, {1, 0}), "ANM: page record range outside index"},
        {"page over 64 KiB", patched(kAnmPageTable + 4, {0xFF, 0xFF}), "ANM: page exceeds 64 KiB"},
        {"page cut", page_cut, "ANM: truncated page"},
        {"header disagrees", patched(kAnmFirstPage + 4, {15}), "ANM: page header disagrees with table"},
        {"record under 7", patched(kAnmFirstPage + 8, {6}), "ANM: truncated bitmap record"},
        {"overlapping", patched(kAnmPageTable + 6, {0}, patched(kAnmFirstPage + 65536, {0}, two_pages)),
         "ANM: overlapping record ranges"},
        {"missing record", patched(8, {3}), "ANM: missing record"},
        {"bad first record", write_anm(four({anm_record({0x80, 0x00, 0x80})})), "ANM: invalid long operation"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.bytes), c.message) << c.name;

    // Record sizes that fall short of the page's byte count.
    AnmFields extra = four({kNoop});
    ByteVec bytes = write_anm(extra);
    bytes[kAnmPageTable + 4] = 8;
    bytes[kAnmFirstPage + 4] = 8;
    bytes.push_back(0);
    EXPECT_EQ(failure(bytes), "ANM: page size disagrees with record sizes");
}
