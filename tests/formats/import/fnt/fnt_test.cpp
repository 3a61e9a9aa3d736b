// labels: media
#include "formats/import/fnt/fnt.hpp"

#include <gtest/gtest.h>

#include "fixtures/fnt_writer.hpp"

using namespace kelva_fixtures;
using olvex::import::fnt::parse_fnt;

namespace {

FntFields small_font() {
    FntFields s;
    s.name = "TAVSEL";
    s.pixel_size = 12;
    s.first_char = 32;
    FntGlyphFields a = fnt_block_glyph(2, 3, 5);
    a.x_offset = -1;
    a.y_offset = 2;
    FntGlyphFields absent;
    absent.present = 0;
    s.glyphs = {a, absent, fnt_block_glyph(1, 1, 7)};
    s.palette = {0, 0, 0, 63, 32, 0};
    return s;
}

std::string failure(const ByteVec& bytes) {
    auto r = parse_fnt(bytes);
    return r ? std::string("ok") : r.error().display();
}

ByteVec join(std::initializer_list<ByteVec> parts) {
    ByteVec out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(FntReader, ReadsHeaderGlyphsAndPalette) {
    const FntFields layout = small_font();
    auto font = parse_fnt(write_fnt(layout));
    ASSERT_TRUE(font) << font.error().display();
    EXPECT_EQ(font->name, "TAVSEL");
    EXPECT_EQ(font->raw_name[0], 'T');
    EXPECT_EQ(font->raw_name[6], 0);
    EXPECT_EQ(font->pixel_size(), 12);
    EXPECT_EQ(font->first_char, 32);
    EXPECT_EQ(font->glyph_count(), 3);
    EXPECT_EQ(font->has_rdat, 2);
    EXPECT_EQ(font->chunk_tags, (std::vector<std::string>{"FNHD", "FPAL", "FBMP", "END"}));
    ASSERT_EQ(font->glyphs.size(), 3u);
    EXPECT_EQ(font->glyphs[0].x_offset, -1);
    EXPECT_EQ(font->glyphs[0].y_offset, 2);
    EXPECT_EQ(font->glyphs[0].pixels, ByteVec(6, 5));
    EXPECT_EQ(font->glyphs[1].present, 0);
    EXPECT_TRUE(font->glyphs[1].pixels.empty());  // width 0: a header and no pixels
    ASSERT_EQ(font->palette.size(), 2u);
    EXPECT_EQ(font->palette[1], (olvex::import::fnt::Rgb{63, 32, 0}));
    EXPECT_EQ(std::string(font->palette_tag.begin(), font->palette_tag.end()), "FPAL");
    EXPECT_TRUE(font->trailing.empty());
    EXPECT_FALSE(font->rdat);
}

TEST(FntReader, EndMarkerAndRdat) {
    const FntFields layout = small_font();
    ByteVec no_end = write_fnt(layout, false);
    auto a = parse_fnt(no_end);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->chunk_tags.size(), 3u);
    ByteVec four_zero = write_fnt(layout);
    four_zero.resize(four_zero.size() + 4, 0);
    auto b = parse_fnt(four_zero);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->trailing, ByteVec(4, 0));

    FntFields with_rdat = layout;
    with_rdat.has_rdat = 1;
    auto c = parse_fnt(join({write_fnt(with_rdat, false), fnt_chunk("RDAT", {1, 2, 3})}));
    ASSERT_TRUE(c) << c.error().display();
    EXPECT_EQ(*c->rdat, (ByteVec{1, 2, 3}));
    FntFields either = layout;
    either.has_rdat = 2;
    EXPECT_EQ(failure(join({write_fnt(either, false), fnt_chunk("RDAT", {})})), "ok");
    EXPECT_EQ(failure(write_fnt(either)), "ok");
}

TEST(FntReader, Failures) {
    const FntFields layout = small_font();
    const ByteVec hd = fnt_chunk("FNHD", fnt_header(layout));
    const ByteVec pal = fnt_chunk("FPAL", layout.palette);
    const ByteVec bmp = fnt_chunk("FBMP", fnt_bitmaps(layout.glyphs));
    ByteVec trailing_one = write_fnt(layout);
    trailing_one.push_back(1);
    FntFields zero_glyphs = layout;
    zero_glyphs.glyphs.clear();
    const ByteVec hd0 = fnt_chunk("FNHD", fnt_header(zero_glyphs));
    FntFields need = layout;
    need.has_rdat = 1;
    FntFields forbid = layout;
    forbid.has_rdat = 0;
    ByteVec cut_pixels = fnt_bitmaps(layout.glyphs);
    cut_pixels.pop_back();
    ByteVec cut_header = fnt_bitmaps(layout.glyphs);
    cut_header.erase(cut_header.end() - 11, cut_header.end());  // the third glyph's header is cut
    struct Case {
        const char* name;
        ByteVec bytes;
        std::string message;
    };
    const Case cases[] = {
        {"three-byte tag", join({hd, pal, bmp, {'E', 'N', 'D'}}), "truncated chunk tag"},
        {"length cut", join({hd, {'F', 'P', 'A', 'L', 0, 0}}), "truncated chunk length"},
        {"length past end", join({hd, {'F', 'P', 'A', 'L', 0, 0, 1, 0}}), "chunk 'FPAL' length 256 exceeds file size"},
        {"FNHD 52", join({fnt_chunk("FNHD", ByteVec(52))}), "invalid FNHD length: expected 56, got 52"},
        {"FNHD twice", join({hd, hd}), "duplicate FNHD chunk"},
        {"FBMP first", join({bmp}), "FBMP encountered before FNHD"},
        {"FBMP twice", join({hd, bmp, bmp}), "duplicate FBMP chunk"},
        {"FBMP twice before FNHD", join({fnt_chunk("FBMP", {}), fnt_chunk("FBMP", {})}), "FBMP encountered before FNHD"},
        {"BPAL then FPAL", join({hd, fnt_chunk("BPAL", {}), pal}), "duplicate palette chunk"},
        {"palette 767", join({hd, fnt_chunk("BPAL", ByteVec(767))}), "invalid palette length 767; must be divisible by 3"},
        {"stray FBMP bytes", join({hd0, pal, fnt_chunk("FBMP", {1, 2, 3})}),
         "FBMP has 3 trailing bytes after parsing 0 glyphs"},
        {"glyph header cut", join({hd, pal, fnt_chunk("FBMP", cut_header)}), "truncated FBMP glyph header"},
        {"glyph pixels cut", join({hd, pal, fnt_chunk("FBMP", cut_pixels)}), "truncated FBMP glyph pixels"},
        {"RDAT twice", join({hd, fnt_chunk("RDAT", {}), fnt_chunk("RDAT", {})}), "duplicate RDAT chunk"},
        {"other tag", join({hd, fnt_chunk("XY\"Z", {})}), "unsupported FNT chunk tag: 'XY\"Z'"},
        {"empty file", {}, "missing FNHD chunk"},
        {"no palette", join({hd, bmp}), "missing BPAL/FPAL chunk"},
        {"no bitmaps", join({hd, pal}), "missing FBMP chunk"},
        {"needs RDAT", write_fnt(need), "FNHD.HasRDAT is 1 but RDAT chunk is missing"},
        {"forbids RDAT", join({write_fnt(forbid, false), fnt_chunk("RDAT", {})}),
         "FNHD.HasRDAT is 0 but RDAT chunk is present"},
        {"non-zero after END", trailing_one, "non-zero trailing data after END marker"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.bytes), "Parse error: " + c.message) << c.name;
    EXPECT_EQ(failure(join({hd0, pal, fnt_chunk("FBMP", {})})), "ok");
}
