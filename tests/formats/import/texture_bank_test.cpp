// labels: media
#include "formats/import/texture_bank.hpp"

#include <gtest/gtest.h>

#include "fixtures/texture_bank_writer.hpp"

using namespace kelva_fixtures;
using namespace olvex::import::software_texture;

namespace {

std::string failure(const ByteVec& b) {
    auto r = parse_texture_bank(b);
    return r ? std::string("ok") : r.error().message();
}

ByteVec frame_of(std::size_t n, unsigned seed) {
    ByteVec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = (i + seed) % 4 == 0 ? 0 : std::uint8_t(i * seed + 1);
    return v;
}

TextureImageFields image(std::uint16_t w, std::uint16_t h, std::vector<ByteVec> frames, std::uint16_t flags = 0) {
    TextureImageFields s;
    s.width = w;
    s.height = h;
    s.flags = flags;
    s.frames = std::move(frames);
    return s;
}

}  // namespace

TEST(TextureBank, BankNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"  STONE", "STONE"},
        {"\tSTONE \r\n", "STONE"},
        {"\xC2\xA0STONE\xE3\x80\x80", "STONE"},  // no-break and ideographic spaces are white space too
        {std::string("ST ONE\0XY", 9), "ST ONE"},  // the name ends at the first NUL
        {"\xFFSTONE", "\xEF\xBF\xBDSTONE"},
    };
    for (const auto& [field, name] : cases) {
        auto bank = parse_texture_bank(write_texture_bank(field, {}));
        ASSERT_TRUE(bank) << bank.error().display();
        EXPECT_EQ(bank->name, name) << field;
    }
}

TEST(TextureBank, ReadsSolidStillAndAnimatedRecords) {
    TextureImageFields still = image(64, 64, {frame_of(64 * 64, 3)}, 0x800);
    still.words[0] = 11;
    still.words[1] = 22;
    still.words[2] = 33;
    still.words[3] = 44;
    still.words[4] = 55;
    const TextureImageFields narrow = image(64, 4, {frame_of(64 * 4, 5)});
    const TextureImageFields anim = image(6, 3, {frame_of(18, 1), frame_of(18, 2), frame_of(18, 7)});
    const TextureImageFields empty = image(9, 9, {});
    auto bank = parse_texture_bank(write_texture_bank("  STONE", {{17, {}}, {0, still}, {0, narrow}, {0, anim}, {0, empty}}));
    ASSERT_TRUE(bank) << bank.error().display();
    EXPECT_EQ(bank->name, "STONE");
    ASSERT_EQ(bank->records.size(), 5u);
    EXPECT_EQ(std::get<Solid>(bank->records[0]).index, 17);
    const auto& s = std::get<SoftwareTexture>(bank->records[1]);
    EXPECT_EQ(s.frames, still.frames);
    EXPECT_EQ(s.word_0, 11);
    EXPECT_EQ(s.word_2, 22);
    EXPECT_EQ(s.word_22, 33);
    EXPECT_EQ(s.word_24, 44);
    EXPECT_EQ(s.word_26, 55);
    EXPECT_EQ(s.flags, 0x800);
    EXPECT_EQ(std::get<SoftwareTexture>(bank->records[2]).frames, narrow.frames);
    EXPECT_EQ(std::get<SoftwareTexture>(bank->records[3]).frames, anim.frames);
    const auto& e = std::get<SoftwareTexture>(bank->records[4]);
    EXPECT_TRUE(e.frames.empty());
    EXPECT_EQ(e.width, 9);
}

TEST(TextureBank, SpanDecoding) {
    // A row of width 4 coded as spans (1, 2, a, b) and (1, 0) gives 0, a, b, 0.
    ByteBuilder b;
    b.u16le(1).fixed("X", 24).u8(0).u8(0).u32le(46).zeros(14);
    b.zeros(4).u16le(4).u16le(1).u16le(0).zeros(4).u32le(28).u16le(0).u16le(2).zeros(6);
    b.u32le(8).u32le(8 + 4 + 6);  // two frames at D + 8 and the next
    b.u16le(4).u16le(1).raw({1, 2, 'a', 'b', 1, 0});
    b.u16le(4).u16le(1).raw({0, 4, 1, 2, 3, 4});
    auto bank = parse_texture_bank(b.bytes);
    ASSERT_TRUE(bank) << bank.error().display();
    const auto& t = std::get<SoftwareTexture>(bank->records[0]);
    EXPECT_EQ(t.frames[0], (ByteVec{0, 'a', 'b', 0}));
    EXPECT_EQ(t.frames[1], (ByteVec{1, 2, 3, 4}));

    auto with_spans = [&](std::initializer_list<std::uint8_t> spans) {
        ByteVec bytes = b.bytes;
        bytes.erase(bytes.end() - 20, bytes.end());
        bytes.insert(bytes.end(), {4, 0, 1, 0});
        bytes.insert(bytes.end(), spans);
        bytes.insert(bytes.end(), {4, 0, 1, 0, 0, 4, 1, 2, 3, 4});
        bytes[26 + 20 + 28 + 4] = std::uint8_t(4 + spans.size() + 4);
        return bytes;
    };
    EXPECT_EQ(failure(with_spans({0, 0, 0, 0})), "TEXTURE record 0: Parse error: TEXTURE frame 0: invalid pixel run");
    EXPECT_EQ(failure(with_spans({3, 2, 1, 2, 0, 0})), "TEXTURE record 0: Parse error: TEXTURE frame 0: invalid pixel run");
}

TEST(TextureBank, Failures) {
    const ByteVec one_still = write_texture_bank("B", {{0, image(4, 2, {frame_of(8, 1)})}});
    const std::size_t n = texture_image_offset(one_still, 0);
    ByteVec header_cut(one_still.begin(), one_still.begin() + std::ptrdiff_t(n + 22));
    ByteVec dims_cut(one_still.begin(), one_still.begin() + std::ptrdiff_t(n + 5));
    ByteVec wide = write_texture_bank("B", {{0, image(300, 1, {ByteVec(300, 1)})}});
    wide[texture_image_offset(wide, 0) + 8] = 0;
    wide[texture_image_offset(wide, 0) + 9] = 0x08;
    ByteVec zero_dims = write_texture_bank("B", {{0, image(4, 2, {frame_of(8, 1)})}});
    zero_dims[n + 4] = 0;
    ByteVec overflow = one_still;
    overflow[n + 14] = overflow[n + 15] = overflow[n + 16] = overflow[n + 17] = 0xFF;
    ByteVec past_end = one_still;
    past_end[n + 14] = 200;
    ByteVec rows_cut(one_still.begin(), one_still.end() - 1);
    ByteVec anim = write_texture_bank("B", {{0, image(2, 1, {{1, 2}, {3, 4}})}});
    const std::size_t an = texture_image_offset(anim, 0);
    ByteVec inconsistent = anim;
    inconsistent[an + 28 + 8 + 8] = 3;  // second frame's width
    // Exactly 16777216 pixels pass; one more in the next entry does not.
    ByteVec big = write_texture_bank("B", {{0, image(4096, 4096, {ByteVec(4096 * 4096, 1)})}, {0, image(1, 1, {{1}})}});
    struct Case {
        const char* name;
        ByteVec bytes;
        std::string message;
    };
    const Case cases[] = {
        {"one byte", {3}, "TEXTURE: truncated data at byte 0, need 2 bytes"},
        {"25 bytes", ByteVec(25, 0), "TEXTURE: truncated data at byte 2, need 24 bytes"},
        {"3 entries in 60 bytes", [] { ByteVec v(60, 0); v[0] = 3; return v; }(),
         "TEXTURE: truncated data at byte 26, need 60 bytes"},
        {"dimensions cut", dims_cut, "TEXTURE: truncated data at byte " + std::to_string(n + 4) + ", need 2 bytes"},
        {"header cut", header_cut,
         "TEXTURE record 0: Parse error: TEXTURE: truncated data at byte " + std::to_string(n) + ", need 28 bytes"},
        {"stride", wide, "TEXTURE record 0: Parse error: TEXTURE: width exceeds row stride"},
        {"zero pixels", zero_dims, "TEXTURE record 0: Parse error: Image dimensions must contain 1..16777216 pixels"},
        {"offset overflow", overflow, "TEXTURE record 0: Parse error: TEXTURE: offset overflow"},
        {"offset past end", past_end,
         "TEXTURE record 0: Parse error: TEXTURE: truncated data at byte " + std::to_string(n + 200) + ", need 0 bytes"},
        {"rows cut", rows_cut,
         "TEXTURE record 0: Parse error: TEXTURE: truncated data at byte " + std::to_string(n + 28 + 4) + ", need 4 bytes"},
        {"inconsistent", inconsistent, "TEXTURE record 0: Parse error: TEXTURE frame 1: inconsistent dimensions"},
        {"bank total", big, "TEXTURE: bank exceeds 16777216 decoded pixels"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.bytes), c.message) << c.name;
}

TEST(ShadeTable, ExactSize) {
    ByteVec bytes(16384);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i / 256 + i);
    auto table = parse_shade_table(bytes);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 64u);
    EXPECT_EQ((*table)[1][0], 1);
    EXPECT_EQ((*table)[63][255], std::uint8_t(63 + 16383));
    for (std::size_t n : {0u, 16383u, 16385u}) {
        auto r = parse_shade_table(ByteVec(n));
        EXPECT_EQ(r.error().display(), "Parse error: SHADE/HAZE: expected 16384 bytes, got " + std::to_string(n));
    }
}
