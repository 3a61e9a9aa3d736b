// labels: media
#include "formats/import/qvb.hpp"

#include <gtest/gtest.h>

#include "fixtures/qvb_writer.hpp"

using namespace kelva_fixtures;
using namespace olvex::import::qvb;

namespace {

std::string failure(const ByteVec& b) {
    auto r = parse_qvb(b);
    return r ? std::string("ok") : r.error().message();
}

ByteVec join(std::initializer_list<ByteVec> parts) {
    ByteVec out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

QvbBhdr hdr(std::int16_t w, std::int16_t h, std::int16_t frames = 1) {
    QvbBhdr b;
    b.width = w;
    b.height = h;
    b.frames = frames;
    return b;
}

ByteVec still(const std::string& name, std::int16_t w, std::int16_t h, const ByteVec& pixels) {
    return qvb_record(name, qvb_chunks({{"BHDR", qvb_bhdr(hdr(w, h))}, {"DATA", pixels}, {"END ", {}}}));
}

}  // namespace

TEST(QvbReader, BankRecordsNamesAndNumbers) {
    const ByteVec p1{1, 2, 3, 4}, p2{5, 6};
    ByteVec cmap(768);
    cmap[3] = 200;
    QvbBhdr full = hdr(2, 2);
    full.word0 = 7;
    full.word2 = 8;
    full.word16 = 9;
    full.scale = 384;
    full.word24 = 10;
    const ByteVec rec1 = qvb_record("TEX+12", qvb_chunks({{"IFHD", {}}, {"BHDR", qvb_bhdr(full, 30)}, {"CMAP", cmap},
                                                          {"XTRA", {1, 2, 3}}, {"DATA", p1}}), true);
    ByteVec name_nuls{0, 0, 'R', 'O', 'C', 'K', 0, 0, 0};
    ByteVec rec2 = still("", 2, 1, p2);
    std::copy(name_nuls.begin(), name_nuls.end(), rec2.begin());
    auto bank = parse_qvb(join({rec1, rec2, {9, 9, 9}}));  // fewer than 13 trailing bytes are ignored
    ASSERT_TRUE(bank) << bank.error().display();
    ASSERT_EQ(bank->size(), 2u);
    const auto& a = (*bank)[0];
    EXPECT_EQ(a.name, "TEX+12");
    EXPECT_EQ(a.image_number, 12);
    EXPECT_EQ(a.pixels, p1);
    EXPECT_TRUE(a.has_ifhd);
    ASSERT_TRUE(a.palette);
    EXPECT_EQ((*a.palette)[3], 200);
    EXPECT_EQ(a.header_word_0, 7);
    EXPECT_EQ(a.header_word_2, 8);
    EXPECT_EQ(a.header_word_16, 9);
    EXPECT_EQ(a.texture_scale, 384);
    EXPECT_EQ(a.header_word_24, 10);
    EXPECT_EQ((*bank)[1].name, "ROCK");
    EXPECT_FALSE((*bank)[1].has_ifhd);
    EXPECT_FALSE((*bank)[1].palette);
}

TEST(QvbReader, ImageNumbers) {
    const std::pair<const char*, int> cases[] = {{"TEX+12", 12}, {"TEX012", 12}, {"ABCD", 0}, {"TEX70000", 0},
                                                 {"TEX12a", 0}, {"TEX65535", 65535}, {"TEX+", 0}, {"TEXT12", 0}};
    for (const auto& [name, number] : cases) {
        auto bank = parse_qvb(still(name, 1, 1, {1}));
        ASSERT_TRUE(bank) << name;
        EXPECT_EQ((*bank)[0].image_number, number) << name;
    }
}

TEST(QvbReader, HeaderRules) {
    auto image_of = [](const ByteVec& chunks) {
        auto bank = parse_qvb(qvb_record("X", chunks));
        EXPECT_TRUE(bank) << bank.error().display();
        return bank ? (*bank)[0] : QvbImage{};
    };
    QvbBhdr words = hdr(3, 3);
    words.word16 = 5;
    const auto ten = image_of(qvb_chunks({{"BHDR", qvb_bhdr(hdr(4, 4), 10)}}));
    EXPECT_EQ(ten.width, 0);
    EXPECT_EQ(ten.frame_count, 1);
    const auto sixteen = image_of(qvb_chunks({{"BHDR", qvb_bhdr(words, 16)}}));
    EXPECT_EQ(sixteen.width, 3);
    EXPECT_EQ(sixteen.header_word_16, 0);
    EXPECT_EQ(image_of(qvb_chunks({{"BHDR", qvb_bhdr(hdr(-1, 2, -3))}})).width, 0);
    EXPECT_EQ(image_of(qvb_chunks({{"BHDR", qvb_bhdr(hdr(1, 2, -3))}})).frame_count, 1);
    EXPECT_EQ(image_of(qvb_chunks({{"BHDR", qvb_bhdr(hdr(1, 2, 0))}})).frame_count, 1);
    // The last BHDR and DATA win; a CMAP under 768 bytes gives no palette.
    const auto last = image_of(qvb_chunks({{"BHDR", qvb_bhdr(hdr(9, 9))}, {"DATA", {1}}, {"CMAP", ByteVec(767)},
                                           {"BHDR", qvb_bhdr(hdr(1, 2))}, {"DATA", {2, 3}}}));
    EXPECT_EQ(last.width, 1);
    EXPECT_EQ(last.pixels, (ByteVec{2, 3}));
    EXPECT_FALSE(last.palette);
    // A chunk running past the end of the file stops the walk and is not used.
    ByteVec overlong = qvb_chunks({{"BHDR", qvb_bhdr(hdr(1, 1))}, {"DATA", {4}}});
    overlong.insert(overlong.end(), {'D', 'A', 'T', 'A', 0, 0, 0, 50, 1});
    EXPECT_EQ(image_of(overlong).pixels, (ByteVec{4}));
}

TEST(QvbReader, AnimatedImages) {
    const std::vector<ByteVec> frames{{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}, {17, 18, 19, 20, 21, 22, 23, 24}};
    ByteVec data = qvb_animated_data(4, 2, frames);
    auto read = [](const ByteVec& data, std::int16_t n = 3) {
        auto bank = parse_qvb(qvb_record("ANIM01", qvb_chunks({{"BHDR", qvb_bhdr(hdr(4, 2, n))}, {"DATA", data}})));
        EXPECT_TRUE(bank);
        return (*bank)[0];
    };
    const auto a = read(data);
    EXPECT_EQ(a.frame_count, 3);
    EXPECT_EQ(a.pixels, frames[0]);
    ASSERT_EQ(a.frames.size(), 2u);
    EXPECT_EQ(a.frames[1], frames[2]);
    // Frame 1 row 0 pointing 2 bytes before the end of DATA stays zero; a negative offset reads from 0.
    ByteVec edited = data;
    const std::uint32_t near_end = std::uint32_t(data.size() - 2);
    for (int k = 0; k < 4; ++k) edited[4 * 2 + k] = std::uint8_t(near_end >> (8 * k));
    for (int k = 0; k < 4; ++k) edited[4 * 3 + k] = 0xFF;
    const auto b = read(edited);
    EXPECT_EQ(b.frames[0], (ByteVec{0, 0, 0, 0, edited[0], edited[1], edited[2], edited[3]}));
    // DATA shorter than the row table: no pixels at all.
    const auto c = read(ByteVec(20, 0));
    EXPECT_TRUE(c.pixels.empty());
    EXPECT_TRUE(c.frames.empty());
}

TEST(QvbReader, FormsAndFailures) {
    const ByteVec standalone = qvb_chunks({{"IFHD", {}}, {"BHDR", qvb_bhdr(hdr(2, 2))}, {"DATA", {1, 2, 3, 4}}});
    auto one = parse_qvb(standalone);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].name, "");
    EXPECT_TRUE((*one)[0].has_ifhd);

    EXPECT_TRUE(parse_qvb(ByteVec(12, 'x'))->empty());
    ByteVec zero_name = still("A", 1, 1, {1});
    std::fill(zero_name.begin(), zero_name.begin() + 9, 0);
    EXPECT_TRUE(parse_qvb(join({zero_name, still("B", 1, 1, {1})}))->empty());
    // "END " with fewer than 8 bytes behind the record is not skipped and ends the bank.
    auto short_end = parse_qvb(join({still("A", 1, 1, {1}), {'E', 'N', 'D', ' ', 0}}));
    ASSERT_TRUE(short_end);
    EXPECT_EQ(short_end->size(), 1u);

    ByteVec long_record = still("FAR", 1, 1, {1});
    long_record[9] = 200;
    struct Case {
        const char* name;
        ByteVec bytes;
        std::string message;
    };
    const Case cases[] = {
        {"QVBF alone", {'Q', 'V', 'B', 'F'}, "QVB: missing BHDR image header"},
        {"BHDR of 10", join({{'Q', 'V', 'B', 'F', 0, 0, 0, 0}, qvb_chunks({{"BHDR", ByteVec(10)}})}),
         "QVB: incomplete standalone image"},
        {"standalone short pixels", qvb_chunks({{"IFHD", {}}, {"BHDR", qvb_bhdr(hdr(2, 2))}, {"DATA", {1, 2, 3}}}),
         "QVB: incomplete standalone image"},
        {"record past end", long_record,
         "QVB record 'FAR' extends past end of data (need 213, have " + std::to_string(long_record.size()) + ")"},
        {"record without BHDR", qvb_record("NOHDR", qvb_chunks({{"DATA", {1}}})), "QVB: missing BHDR image header"},
        {"later record fails", join({still("A", 1, 1, {1}), qvb_record("B", {})}), "QVB: missing BHDR image header"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.bytes), c.message) << c.name;
}

TEST(QvbReader, DecodedFramesAreBounded) {
    // A 64 KiB row table of a 32767-pixel-wide image would expand to 512 MiB of frames.
    ByteVec table(2 * 8192 * 4, 0);
    const ByteVec chunks = qvb_chunks({{"BHDR", qvb_bhdr(hdr(32767, 8192, 2))}, {"DATA", table}});
    const std::string message = "QVB: decoded pixels exceed 268435456 bytes";
    EXPECT_EQ(failure(qvb_record("WIDE", chunks)), message);
    EXPECT_EQ(failure(join({{'Q', 'V', 'B', 'F', 0, 0, 0, 0}, chunks})), message);
    EXPECT_EQ(parse_qvb_image(chunks, 0, chunks.size(), "WIDE", 0).error().message(), message);
    // Just inside the bound the image is read.
    ByteVec small_table(2 * 4 * 4, 0);
    auto fits = parse_qvb(qvb_record("OK", qvb_chunks({{"BHDR", qvb_bhdr(hdr(4, 4, 2))}, {"DATA", small_table}})));
    ASSERT_TRUE(fits) << fits.error().display();
    EXPECT_EQ((*fits)[0].frames.size(), 1u);
}

TEST(QvbReader, RgbaConversion) {
    QvbImage image;
    image.width = 3;
    image.height = 1;
    image.pixels = {0, 9};  // shorter than 3: the missing pixel reads index 0
    EXPECT_EQ(qvb_image_rgba(image), (ByteVec{0, 0, 0, 0, 9, 9, 9, 255, 0, 0, 0, 0}));
    Palette own{};
    own[27] = 100;
    own[0] = 50;
    image.palette = own;
    EXPECT_EQ(qvb_image_rgba(image), (ByteVec{50, 0, 0, 0, 100, 0, 0, 255, 50, 0, 0, 0}));
    Palette external{};
    external[28] = 77;
    EXPECT_EQ(qvb_image_rgba(image, &external), (ByteVec{0, 0, 0, 0, 0, 77, 0, 255, 0, 0, 0, 0}));
    EXPECT_TRUE(qvb_frame_rgba_at(image, 0));
    EXPECT_FALSE(qvb_frame_rgba_at(image, 1));
    image.frames = {{9, 9, 9}};
    ASSERT_TRUE(qvb_frame_rgba_at(image, 1));
    EXPECT_EQ((*qvb_frame_rgba_at(image, 1))[8], 100);
    image.width = 0;
    EXPECT_TRUE(qvb_image_rgba(image).empty());
}

TEST(QvbReader, ReadU32) {
    const ByteVec b{1, 2, 3, 4, 5};
    EXPECT_EQ(*qvb_read_u32(b, 1), 0x05040302u);
    EXPECT_EQ(qvb_read_u32(b, 2).error().display(), "Parse error: QVB: truncated data at offset 0x2");
    EXPECT_EQ(qvb_read_u32(b, 0xABC).error().message(), "QVB: truncated data at offset 0xABC");
    EXPECT_EQ(qvb_read_u32(b, SIZE_MAX - 1).error().message(), "QVB: truncated data at offset 0xFFFFFFFFFFFFFFFE");
}

TEST(RowFrames, AssembleFromTheRowTable) {
    // Width 4, height 2, 3 frames; frame 2 row 1 points past the data, frames 1 and 2 share row bytes.
    const ByteVec data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<std::uint32_t> offsets{0, 4, 4, 4, 0, 8};
    auto frames = assemble_row_frames(4, 2, offsets, data, 1, 3);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (ByteVec{5, 6, 7, 8, 5, 6, 7, 8}));
    EXPECT_EQ(frames[1], (ByteVec{1, 2, 3, 4, 0, 0, 0, 0}));
    // A table shorter than the frames: the remaining rows stay zero.
    auto short_table = assemble_row_frames(4, 2, std::span(offsets).first(5), data, 2, 3);
    EXPECT_EQ(short_table[0], (ByteVec{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST(GlideLayout, WorkedValues) {
    using namespace olvex::import::qvb::glide;
    struct Case {
        std::uint16_t w, h;
        std::optional<TextScale> pair;
        std::uint16_t tw, th, dw, dh;
        std::uint32_t lod;
        float s, t;
    };
    const Case cases[] = {
        {200, 100, std::nullopt, 64, 64, 4, 2, 2, 1.0f, 2.0f},
        {256, 256, std::nullopt, 64, 64, 4, 4, 2, 1.0f, 1.0f},
        {32, 16, std::nullopt, 32, 16, 1, 1, 3, 8.0f, 8.0f},
        {256, 1, std::nullopt, 64, 8, 4, 1, 2, 1.0f, 4.0f},
        {256, 256, TextScale{1, 1}, 256, 256, 1, 1, 0, 1.0f, 1.0f},
        {1, 1, std::nullopt, 1, 1, 1, 1, 8, 256.0f, 256.0f},
        {255, 129, std::nullopt, 64, 64, 4, 4, 2, float(63.0 * 256 / (64.0 * 255)), float(32.0 * 256 / (64.0 * 129))},
        {256, 128, TextScale{256, 128}, 1, 1, 256, 128, 8, 1.0f, 2.0f},
    };
    for (const auto& c : cases) {
        auto layout = glide_texture_layout(c.w, c.h, c.pair);
        ASSERT_TRUE(layout) << c.w << "x" << c.h << ": " << layout.error().display();
        EXPECT_EQ(layout->texture_width, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(layout->texture_height, c.th) << c.w << "x" << c.h;
        EXPECT_EQ(layout->width_divisor, c.dw);
        EXPECT_EQ(layout->height_divisor, c.dh);
        EXPECT_EQ(glide_lod(*layout), c.lod) << c.w << "x" << c.h;
        const auto [s, t] = glide_st_scale(*layout);
        EXPECT_EQ(s, c.s) << c.w << "x" << c.h;
        EXPECT_EQ(t, c.t) << c.w << "x" << c.h;
    }
}

TEST(GlideLayout, Failures) {
    using namespace olvex::import::qvb::glide;
    const char* dims = "source dimensions must be in 1..=256";
    const char* scale = "unsupported SYSTEM.INI [3dfx] text_scale factor";
    struct Case {
        std::uint16_t w, h;
        std::optional<TextScale> pair;
        std::string message;
    };
    const Case cases[] = {
        {0, 5, std::nullopt, std::string("Glide texture 0x5: ") + dims},
        {257, 5, std::nullopt, std::string("Glide texture 257x5: ") + dims},
        {5, 0, TextScale{3, 2}, std::string("Glide texture 5x0: ") + dims},
        {5, 5, TextScale{3, 2}, std::string("Glide texture 5x5: ") + scale},
        {5, 5, TextScale{4, 256}, std::string("Glide texture 5x5: ") + scale},
        {5, 5, TextScale{512, 2}, std::string("Glide texture 5x5: ") + scale},
        {5, 5, TextScale{0, 2}, std::string("Glide texture 5x5: ") + scale},
    };
    for (const auto& c : cases) EXPECT_EQ(glide_texture_layout(c.w, c.h, c.pair).error().message(), c.message);
}
