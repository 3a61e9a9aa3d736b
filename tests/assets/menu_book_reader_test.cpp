// labels: readers
// The menu book document read back: the sixteen members, page keys, the four
// fonts, and the cases of its nested page, entry, model and picture records.
#include <gtest/gtest.h>

#include "assets/menu/book.hpp"
#include "reader_cases.hpp"

namespace {

namespace menu = kelva_assets::menu;
namespace json = kelva_base::json;
using kelva_test_readers::expect_cases;
using kelva_test_readers::with_member;
using kelva_test_readers::without_member;

menu::MenuAsset small_book() {
    menu::MenuAsset m;
    m.version = 17;
    m.clock = {30, 10, 60, true, false};
    m.new_game.world = 7;
    m.pages[2] = {{}, std::nullopt, {0}};
    m.palette = {{1, 2, 3}};
    m.key_names = {"A"};
    m.waiting_message = "wait";
    m.repeat_seconds = 0.5f;
    return m;
}

std::string message(std::string_view text) {
    auto r = menu::read_menu_book(text);
    return r ? std::string("ok") : r.error().message();
}

TEST(MenuBookReader, DocumentCases) {
    const std::string text = json::to_compact(small_book());
    ASSERT_EQ(menu::read_menu_book(text).value(), small_book());
    const std::string page = R"({"entries":[],"selected":null,"surfaces":[]})";
    const std::string font = R"({"start":0,"line_height":0,"glyphs":[],"palette":[]})";
    expect_cases<menu::MenuAsset>({
        {without_member(text, "repeat_seconds"), "missing field `repeat_seconds`"},
        {without_member(without_member(text, "defaults"), "clock"), "missing field `clock`"},
        {with_member(text, "version", "4294967295"), "ok"},
        {with_member(text, "version", "0"), "ok"},
        {with_member(text, "version", "1.0"), "invalid type: floating point `1.0`, expected u32"},
        {with_member(text, "pages", "{\"256\":" + page + "}"), "invalid value: integer `256`, expected u8"},
        {with_member(text, "pages", "{\"-1\":" + page + "}"), "invalid value: integer `-1`, expected u8"},
        {with_member(text, "pages", "{\"x\":" + page + "}"), "invalid value: expected key to be a number in quotes"},
        {with_member(text, "fonts", "[" + font + "," + font + "," + font + "]"),
         "invalid length 3, expected an array of length 4"},
        {with_member(text, "fonts", "[" + font + "," + font + "," + font + "," + font + "," + font + "]"),
         "trailing characters"},
        {with_member(text, "palette", "[[1,2]]"), "invalid length 2, expected an array of length 3"},
        {with_member(text, "palette", "[[1,2,3,4]]"), "trailing characters"},
        {with_member(text, "palette", "[[1,2,300]]"), "invalid value: integer `300`, expected u8"},
        {with_member(text, "repeat_seconds", "1"), "ok"},
        {with_member(text, "version", R"(17,"later":{"x":[1,{"y":null}]})"), "ok"},
        {with_member(text, "version", R"(17,"version":17)"), "duplicate field `version`"},
        {"[17]", "invalid length 1, expected struct MenuAsset with 16 elements"},
        {R"("book")", "invalid type: string \"book\", expected struct MenuAsset"},
    });
    EXPECT_EQ(message("[]"), "invalid length 0, expected struct MenuAsset with 16 elements at line 1 column 1");

    // Keys in another order read the same record.
    const std::string moved = with_member(without_member(text, "version"), "repeat_seconds", "0.5,\"version\":17");
    EXPECT_EQ(menu::read_menu_book(moved).value(), small_book());

    // Pages are kept by number: 2 before 10; a repeated page keeps the later one.
    auto pages = menu::read_menu_book(with_member(
        text, "pages",
        R"({"10":{"entries":[],"surfaces":[1]},"2":{"entries":[],"surfaces":[2]},"2":{"entries":[],"surfaces":[3]}})"));
    ASSERT_TRUE(pages) << pages.error().message();
    ASSERT_EQ(pages->pages.size(), 2u);
    EXPECT_EQ(pages->pages.begin()->first, 2);
    EXPECT_EQ(pages->pages.at(2).surfaces, std::vector<json::Usize>{3});

    auto whole = menu::read_menu_book(with_member(text, "repeat_seconds", "1"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->repeat_seconds, 1.0f);
}

TEST(MenuBookReader, ArrayFormOfFifteenIsRefused) {
    // The array form: each member's value in order.
    const auto book = small_book();
    std::vector<std::string> parts;
    std::apply([&](const auto&... f) { (parts.push_back(json::to_compact(book.*(f.member))), ...); },
               json::Record<menu::MenuAsset>::fields);
    ASSERT_EQ(parts.size(), 16u);
    auto joined = [&](std::size_t n) {
        std::string out = "[";
        for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + parts[i];
        return out + "]";
    };
    EXPECT_EQ(menu::read_menu_book(joined(16)).value(), book);
    EXPECT_EQ(kelva_test_readers::message<menu::MenuAsset>(joined(15)),
              "invalid length 15, expected struct MenuAsset with 16 elements");
}

TEST(MenuBookRecords, PagesAndEntries) {
    expect_cases<menu::MenuPage>({
        {R"({"entries":[],"surfaces":[]})", "ok"},
        {R"({"entries":[],"selected":null,"surfaces":[]})", "ok"},
        {R"([[],null])", "invalid length 2, expected struct MenuPage with 3 elements"},
        {R"([[],null,[]])", "ok"},
        {R"({"selected":null,"selected":1})", "duplicate field `selected`"},
        {R"({"entries":[],"surfaces":[-1]})", "invalid value: integer `-1`, expected usize"},
    });
    EXPECT_EQ(json::read_document<menu::MenuPage>(R"({"entries":[],"selected":2,"surfaces":[]})").value().selected,
              std::optional<json::Usize>(2));

    const std::string entry = R"({"item":{"text":"Go","action":-1,"selectable":true,"grayed":false,"implemented":true,)"
                              R"("visible":true},"position":[1,2],"output_position":[3,4],"justify":0,"output_justify":1,)"
                              R"("slider":[5,6],"texture":0})";
    expect_cases<menu::MenuEntry>({
        {entry, "ok"},
        {with_member(entry, "position", "[1,2,3]"), "trailing characters"},
        {with_member(entry, "position", "[1]"), "invalid length 1, expected an array of length 2"},
        {with_member(entry, "justify", "256"), "invalid value: integer `256`, expected u8"},
        {with_member(entry, "texture", "-1"), "invalid value: integer `-1`, expected usize"},
        {with_member(entry, "slider", "[5,2147483648]"), "invalid value: integer `2147483648`, expected i32"},
        {with_member(entry, "texture", R"(0,"note":[{}])"), "ok"},
    });
    expect_cases<menu::MenuItem>({
        {R"({"text":"Go","action":1,"selectable":true,"grayed":false,"implemented":true})", "missing field `visible`"},
        {R"({"text":"Go","action":1,"selectable":true,"grayed":false,"implemented":true,"visible":1})",
         "invalid type: integer `1`, expected a boolean"},
    });
}

TEST(MenuBookRecords, ModelsTexturesAndPictures) {
    expect_cases<menu::MenuModelFace>({
        {R"([[],3,[1,2,3,4]])", "ok"},
        {R"([[],[1,2,3,4],3])", "invalid type: sequence, expected usize"},
        {R"({"corners":[],"color":[1,2,3]})", "invalid length 3, expected an array of length 4"},
        {R"({"corners":[],"color":[1,2,3,4]})", "ok"},
    });
    const auto face = json::read_document<menu::MenuModelFace>(R"([[],3,[1,2,3,4]])").value();
    EXPECT_TRUE(face.corners.empty());
    EXPECT_EQ(face.texture, std::optional<json::Usize>(3));
    EXPECT_EQ(face.color, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));

    const auto corner = json::read_document<menu::MenuCorner>(R"({"vertex":0,"uv":[0,1]})").value();
    EXPECT_EQ(corner.uv, (std::array<float, 2>{0.0f, 1.0f}));
    expect_cases<menu::MenuModel>({
        {R"({"position":[0,0,0],"frames":[],"faces":[]})", "ok"},
        {R"({"position":[0,0,0],"frames":[[]],"faces":[]})", "ok"},
        {R"({"position":[0,0],"frames":[],"faces":[]})", "invalid length 2, expected an array of length 3"},
    });
    expect_cases<menu::PageTexture>({
        {R"({"width":4,"height":4,"indices":[],"rgba":[1]})", "ok"},
        {R"({"width":65536,"height":4,"indices":[],"rgba":[]})", "invalid value: integer `65536`, expected u16"},
        {R"({"width":1,"height":1,"indices":[],"rgba":[300]})", "invalid value: integer `300`, expected u8"},
        {R"({"width":1,"height":1,"indices":[],"rgba":"AAAA"})", "invalid type: string \"AAAA\", expected a sequence"},
    });
    expect_cases<menu::ConfirmationArtwork>({
        {R"({"picture":[1,1,[]],"font":[0,0,[],[]],"styles":[[1,2],[3,4]]})", "ok"},
        {R"({"picture":[1,1,[]],"font":[0,0,[],[]],"styles":[[1,2]]})", "invalid length 1, expected an array of length 2"},
    });
}

}  // namespace
