// labels: artwork assets
#include "assets/logbook/logbook.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures/gxa_writer.hpp"

using namespace kelva_assets::logbook;
using kelva_fixtures::ByteVec;
namespace json = kelva_base::json;

namespace {

kelva_base::Bytes bytes_of(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

std::vector<std::uint8_t> v(std::string_view s) { return {s.begin(), s.end()}; }

LogbookArtwork valid_artwork() {
    LogbookArtwork a;
    a.paper = {640, 480, std::vector<std::uint8_t>(640 * 480 * 4, 1)};
    a.scroll.frames = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    a.scroll.faces.push_back({{{0, {0, 0}}, {1, {0, 0}}, {2, {0, 0}}}, json::Usize{0}, {0, 0, 0, 255}});
    a.scroll_normals = {{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
    a.scroll_brightness = {4};
    a.textures.push_back({16, 16, std::vector<std::uint8_t>(10, 0), std::vector<std::uint8_t>(1024, 0)});
    a.palette.resize(256);
    kelva_text::bitmap_font::Font font;
    font.line_height = 8;
    font.glyphs.push_back({true, 2, 2, {0, 0}, {1, 1, 1, 1}});
    font.glyphs.push_back({false, 1, 1, {0, 0}, {0}});
    a.fonts.assign(5, font);
    a.styles = reader_styles({1, 2}, {3, 4}, {5, 6});
    a.credits_exported = true;
    return a;
}

}  // namespace

TEST(LogbookCredits, Lines) {
    const auto lines = parse_credits(bytes_of("320,C,2,Hello\r\n-10,r,1,\n\nno fields, at all, here, really\n"
                                              "a sentence, with, commas, late\n,,,\n"));
    const std::vector<CreditLine> expected = {
        {320, false, CreditAlign::Centre, 2, v("Hello")},
        {10, true, CreditAlign::Right, 1, v("")},
        {0, false, CreditAlign::Left, 1, std::nullopt},  // style carries over blank lines
        {0, false, CreditAlign::Left, 1, std::nullopt},  // one comma among the first ten bytes
        {0, false, CreditAlign::Left, 1, std::nullopt},  // commas only after the tenth byte
        {0, false, CreditAlign::Left, 0, v("")},
        {0, false, CreditAlign::Left, 0, std::nullopt},  // the text after the final line break
    };
    EXPECT_EQ(lines, expected);
}

TEST(LogbookCredits, LimitsAndEndOfFileByte) {
    std::string many;
    for (int i = 0; i < 2500; ++i) many += "1,L,3,x\n";
    EXPECT_EQ(parse_credits(bytes_of(many)).size(), 2000u);

    const auto cut = parse_credits(bytes_of(std::string("5,c,7,a\n\x1a" "9,r,9,b\n", 17)));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1], (CreditLine{0, false, CreditAlign::Left, 7, std::nullopt}));

    for (std::string_view empty : {std::string_view(""), std::string_view("\x1a" "1,c,1,x", 8)}) {
        const auto one = parse_credits(bytes_of(empty));
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0], CreditLine{});
    }
    const auto styled = parse_credits(bytes_of("0,c,257,x"));
    EXPECT_EQ(styled[0].style, 1);
}

TEST(LogbookCredits, LeadingInteger) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {{"  +42abc", 42}, {"abc", 0},  {"-", 0},   {"99999999999", 0}, {"\t\n-17,", -17},
                          {"-2147483648", -2147483647 - 1}, {"2147483648", 0}, {"", 0}, {"\xe2\x80\x83" "7", 7}};
    for (const auto& c : cases) EXPECT_EQ(leading_integer(bytes_of(c.text)), c.value) << c.text;
}

TEST(LogbookCredits, DocumentForm) {
    const CreditLine line{-3, true, CreditAlign::Right, 9, v("Hi")};
    EXPECT_EQ(json::to_compact(line), R"({"x":-3,"continued":true,"align":"Right","style":9,"text":[72,105]})");
    EXPECT_EQ(json::to_compact(CreditLine{}), R"({"x":0,"continued":false,"align":"Left","style":0,"text":null})");
}

TEST(LogbookStyles, PairsAndTable) {
    struct Case {
        std::optional<std::pair<std::int32_t, std::int32_t>> value;
        const char* error;  // nullptr: valid
    };
    const Case cases[] = {{std::pair{0, 255}, nullptr},
                          {std::pair{300, 10}, "number too large to fit in target type"},
                          {std::pair{-1, 10}, "number too small to fit in target type"},
                          {std::pair{10, 256}, "number too large to fit in target type"},
                          {std::nullopt, "logbook: SYSTEM.INI [3dfx] font_used missing"}};
    for (const auto& c : cases) {
        auto r = style_pair(c.value, "font_used");
        if (!c.error) {
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(*r, (std::array<std::uint8_t, 2>{0, 255}));
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message(), c.error);
        }
    }
    const auto styles = reader_styles({11, 12}, {21, 22}, {31, 32});
    ASSERT_EQ(styles.size(), 10u);
    EXPECT_EQ(styles[0], (ReaderStyle{2, 11, 12, false}));
    EXPECT_EQ(styles[1], (ReaderStyle{4, 255, 255, true}));
    EXPECT_EQ(styles[4], (ReaderStyle{2, 31, 32, false}));
    EXPECT_FALSE(styles[5].has_value());
    EXPECT_EQ(styles[7], (ReaderStyle{0, 21, 200, false}));
    EXPECT_EQ(styles[8], (ReaderStyle{3, 31, 50, false}));
    EXPECT_EQ(styles[9], (ReaderStyle{1, 11, 255, false}));
}

TEST(LogbookPaperPalette, SectionWalk) {
    ByteVec six_bit(768, 0);
    six_bit[0] = 0x3F;
    six_bit[1] = 0x40;
    auto ok = paper_palette(kelva_fixtures::write_gxa({{"BMHD", ByteVec(4, 0)}, {"BPAL", six_bit}}));
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ((*ok)[0], (std::array<std::uint8_t, 3>{0xFC, 0x00, 0x00}));

    struct Case {
        const char* what;
        ByteVec bytes;
        const char* error;
    };
    const Case cases[] = {
        {"states 767", kelva_fixtures::write_gxa({{"BPAL", six_bit, 767u}}), "logbook: LOGPAPER.GXA palette is truncated"},
        {"bytes short", kelva_fixtures::write_gxa({{"BPAL", ByteVec(767, 0)}}, false),
         "logbook: LOGPAPER.GXA palette is truncated"},
        {"after END", [&] {
             auto b = kelva_fixtures::write_gxa({{"BMHD", ByteVec(2, 0)}});
             auto pal = kelva_fixtures::write_gxa({{"BPAL", six_bit}}, false);
             b.insert(b.end(), pal.begin(), pal.end());
             return b;
         }(), "logbook: LOGPAPER.GXA has no palette"},
        {"short file", ByteVec(7, 0), "logbook: LOGPAPER.GXA has no palette"},
        {"head past end", kelva_fixtures::write_gxa({{"BMHD", ByteVec(4, 0), 100u}}, false),
         "logbook: LOGPAPER.GXA has no palette"},
    };
    for (const auto& c : cases) {
        auto r = paper_palette(c.bytes);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().message(), c.error) << c.what;
    }
}

TEST(LogbookDocument, ValidationRules) {
    ASSERT_TRUE(validate(valid_artwork()).ok());
    const std::string paper = "logbook: LOGPAPER.GXA must supply 640x480 RGBA paper";
    const std::string scroll = "logbook: SCROLL.3D has invalid frame, face or texture references";
    const std::string lighting = "logbook: scroll lighting data absent from this cache; re-export the logbook";
    const std::string styles = "logbook: reader styles absent or invalid; re-export the logbook";
    struct Case {
        const char* what;
        std::function<void(LogbookArtwork&)> spoil;
        std::string error;  // empty: still valid
    };
    const std::vector<Case> cases = {
        {"paper a byte short", [](auto& a) { a.paper.rgba.pop_back(); }, paper},
        {"255 colours", [](auto& a) { a.palette.pop_back(); }, "logbook: invalid palette"},
        {"two corners", [](auto& a) { a.scroll.faces[0].corners.pop_back(); a.scroll_normals[0].pop_back(); }, scroll},
        {"texture past end", [](auto& a) { a.scroll.faces[0].texture = json::Usize{1}; }, scroll},
        {"vertex of a short frame", [](auto& a) { a.scroll.frames.push_back({{0, 0, 0}, {0, 0, 0}}); }, scroll},
        {"no frame without faces", [](auto& a) {
             a.scroll = {};
             a.scroll_normals.clear();
             a.scroll_brightness.clear();
         }, scroll},
        {"one frame without faces", [](auto& a) {
             a.scroll.faces.clear();
             a.scroll_normals.clear();
             a.scroll_brightness.clear();
         }, ""},
        {"a normal short", [](auto& a) { a.scroll_normals[0].pop_back(); }, lighting},
        {"no brightness", [](auto& a) { a.scroll_brightness.clear(); }, lighting},
        {"rgba short", [](auto& a) { a.textures[0].rgba.pop_back(); }, "logbook: invalid scroll texture dimensions"},
        {"six fonts", [](auto& a) { a.fonts.push_back(a.fonts[0]); }, styles},
        {"nine styles", [](auto& a) { a.styles.pop_back(); }, styles},
        {"font 5", [](auto& a) { a.styles[0]->font = 5; }, styles},
        {"all styles null", [](auto& a) { a.styles.assign(10, std::nullopt); }, ""},
        {"not exported", [](auto& a) {
             a.credits_exported = false;
             a.credits = std::vector<CreditLine>{{}};
         }, "logbook: credits absent from this cache; re-export the logbook"},
        {"line height 0", [](auto& a) { a.fonts[4].line_height = 0; }, "logbook: invalid font glyph dimensions"},
        {"disabled glyph short", [](auto& a) { a.fonts[2].glyphs[1].pixels.clear(); },
         "logbook: invalid font glyph dimensions"},
    };
    for (const auto& c : cases) {
        auto a = valid_artwork();
        c.spoil(a);
        auto r = validate(a);
        if (c.error.empty()) {
            EXPECT_TRUE(r.ok()) << c.what;
        } else {
            ASSERT_FALSE(r.ok()) << c.what;
            EXPECT_EQ(r.error().message(), c.error) << c.what;
        }
    }
}

TEST(LogbookDocument, WriteThenReadEqual) {
    auto a = valid_artwork();
    a.credits = parse_credits(bytes_of("1,c,2,x"));
    const std::string text = json::to_compact(a);
    const std::string tail = R"("credits":[{"x":1,"continued":false,"align":"Centre","style":2,"text":[120]}],)"
                             R"("credits_exported":true})";
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), tail.size())), tail);
    auto back = json::read_document<LogbookArtwork>(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, a);
}
