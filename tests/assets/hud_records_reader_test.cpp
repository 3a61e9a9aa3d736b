// labels: readers
// The HUD document's small records read on their own: HUD items, the island
// map, glyphs, the keyed tables and the inventory map, then the whole
// document's writer order and identity.
#include <gtest/gtest.h>

#include "assets/hud/hud_document.hpp"
#include "assets/hud/hud_records.hpp"
#include "reader_cases.hpp"

namespace {

namespace hud = kelva_assets::hud;
namespace json = kelva_base::json;
using kelva_test_readers::expect_cases;
using Glyph = kelva_text::bitmap_font::Glyph;

TEST(HudItemReader, Cases) {
    expect_cases<hud::HudItem>({
        {R"({"size":[20,30],"count":1,"bitmap":7,"id":3,"x":[{"y":null}]})", "ok"},
        {R"({"id":3,"bitmap":7,"count":1,"size":[20,30],"selected_size":null,"name":null})", "ok"},
        {R"([3,7,1,[20,30],null,null])", "ok"},
        {R"([3,7,1,[20,30]])", "invalid length 4, expected struct HudItem with 6 elements"},
        {R"({})", "missing field `id`"},
        {R"({"id":3})", "missing field `bitmap`"},
        {R"({"id":3,"bitmap":7,"count":1})", "missing field `size`"},
        {R"({"name":null,"name":"a"})", "duplicate field `name`"},
        {R"({"id":3,"bitmap":7,"count":4294967295,"size":[1,2]})", "ok"},
        {R"({"id":3,"bitmap":7,"count":4294967296,"size":[1,2]})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"id":3,"bitmap":7,"count":-1,"size":[1,2]})", "invalid value: integer `-1`, expected u32"},
        {R"({"id":65536})", "invalid value: integer `65536`, expected u16"},
        {R"({"id":1,"bitmap":65536})", "invalid value: integer `65536`, expected u16"},
        {R"({"id":2.0})", "invalid type: floating point `2.0`, expected u16"},
        {R"({"id":"5"})", "invalid type: string \"5\", expected u16"},
        {R"({"size":[1]})", "invalid length 1, expected an array of length 2"},
        {R"({"size":[1,2,3]})", "trailing characters"},
        {R"({"size":null})", "invalid type: null, expected an array of length 2"},
        {R"({"selected_size":false})", "invalid type: boolean `false`, expected an array of length 2"},
        {R"({"name":5})", "invalid type: integer `5`, expected a string"},
        {R"("item")", "invalid type: string \"item\", expected struct HudItem"},
    });
    const auto item = json::read_document<hud::HudItem>(R"([3,7,1,[20,30],null,null])").value();
    EXPECT_EQ(item, (hud::HudItem{3, 7, 1, {20, 30}, std::nullopt, std::nullopt}));
}

TEST(IslandMapReader, Cases) {
    expect_cases<hud::IslandMapArtwork>({
        {R"({"map":[640,480],"cross":[]})", "ok"},
        {R"({"map":[640,480]})", "missing field `cross`"},
        {R"({})", "missing field `map`"},
        {R"([[640,480]])", "invalid length 1, expected struct IslandMapArtwork with 2 elements"},
        {R"({"map":[640,480],"cross":null})", "invalid type: null, expected a sequence"},
        {R"({"map":[640,480],"cross":[[1,2,3]]})", "trailing characters"},
    });
    // The column points at the third number of the cross frame.
    EXPECT_EQ(kelva_test_readers::position<hud::IslandMapArtwork>(R"({"map":[640,480],"cross":[[1,2,3]]})"), "1:32");
}

TEST(GlyphReader, Cases) {
    expect_cases<Glyph>({
        {R"({"enabled":true,"width":0,"height":0,"offset":[-32768,32767],"pixels":[]})", "ok"},
        {R"({"enabled":1,"width":0,"height":0,"offset":[0,0],"pixels":[]})",
         "invalid type: integer `1`, expected a boolean"},
        {R"({"width":0,"height":0,"offset":[0,0],"pixels":[]})", "missing field `enabled`"},
        {R"({"enabled":true,"width":0,"height":0,"offset":[32768,0],"pixels":[]})",
         "invalid value: integer `32768`, expected i16"},
        {R"({"enabled":true,"width":0,"height":0,"offset":[1],"pixels":[]})",
         "invalid length 1, expected an array of length 2"},
        {R"({"enabled":true,"width":0,"height":0,"offset":[1,2,3],"pixels":[]})", "trailing characters"},
        {R"({"enabled":true,"width":1,"height":1,"offset":[0,0],"pixels":[256]})",
         "invalid value: integer `256`, expected u8"},
        {R"([true,1,1,[0,0]])", "invalid length 4, expected struct Glyph with 5 elements"},
    });
    // No relation between the size and the pixel count is tested.
    const auto glyph = json::read_document<Glyph>(R"([false,9,9,[0,0],[]])").value();
    EXPECT_EQ(glyph.width, 9);
    EXPECT_TRUE(glyph.pixels.empty());
}

TEST(HudTables, LabelsAndWorldCompass) {
    using Labels = std::map<std::string, std::string>;
    using Compass = std::map<std::uint32_t, std::int32_t>;
    expect_cases<Labels>({
        {R"({"a":"x","b":5})", "invalid type: integer `5`, expected a string"},
        {R"(["a"])", "invalid type: sequence, expected a map"},
        {R"({})", "ok"},
    });
    EXPECT_EQ(json::read_document<Labels>(R"({"k":"first","k":"second"})").value(), (Labels{{"k", "second"}}));
    expect_cases<Compass>({
        {R"({"12":-3})", "ok"},
        {R"({12:-3})", "key must be a string"},
        {R"({"12":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"4294967296":0})", "invalid value: integer `4294967296`, expected u32"},
    });
    const auto compass = json::read_document<Compass>(R"({"3":-90,"1":4})").value();
    ASSERT_EQ(compass.size(), 2u);
    EXPECT_EQ(compass.begin()->first, 1u);
    EXPECT_EQ(compass.at(3), -90);
}

hud::InventoryItem ten_fields() {
    return json::read_document<hud::InventoryItem>(R"([false,1,2,3,false,0,[],[],[],[]])").value();
}

TEST(InventoryMapReader, KeysAndRecords) {
    using Inventory = std::map<std::uint16_t, hud::InventoryItem>;
    const std::string item = R"({"weapon":false,"count":1,"total":2,"player_max":3,"hidden":false,"flags":0,)"
                             R"("required_items":[],"drop_add_items":[],"add_items":[],"remove_drop_items":[]})";
    expect_cases<Inventory>({
        {"{}", "ok"},
        {R"({"5":)" + item + R"(,"65535":)" + item + "}", "ok"},
        {R"({"65536":)" + item + "}", "invalid value: integer `65536`, expected u16"},
        {R"({"-1":)" + item + "}", "invalid value: integer `-1`, expected u16"},
        {R"({"03":)" + item + "}", "invalid number"},
        {R"({"3a":)" + item + "}", "expected `\"`"},
        {R"({"a3":)" + item + "}", "invalid value: expected key to be a number in quotes"},
        {R"({"3 ":)" + item + "}", "expected `\"`"},
    });
    auto two = json::read_document<Inventory>(R"({"3":[true,1,0,0,false,0,[],[],[],[]],"3":[false,2,0,0,false,0,[],[],[],[]]})");
    ASSERT_TRUE(two) << two.error().text();
    ASSERT_EQ(two->size(), 1u);
    EXPECT_EQ(two->at(3).count, 2u);
}

TEST(InventoryItemReader, Rows) {
    const auto item = ten_fields();
    EXPECT_EQ(item.item_type, 0u);
    EXPECT_FALSE(item.use_script || item.inventory_extents || item.description);
    EXPECT_EQ(item.script_instances, 0);
    EXPECT_TRUE(item.drop_use_items.empty());
    EXPECT_EQ(item.hand_model, hud::ItemModel{hud::Unexported{}});
    EXPECT_EQ(item.inventory_model, hud::ItemModel{hud::Unexported{}});

    const std::string head = R"({"weapon":false,"count":1,"total":2,"player_max":3,"hidden":false,"flags":0,)"
                             R"("required_items":[],"drop_add_items":[],"add_items":[],"remove_drop_items":[])";
    expect_cases<hud::InventoryItem>({
        {R"([false,1,2,3,false,0,[],[],[],])", "trailing comma"},
        {R"([false,1,2,3,false,0,[],[],[]])", "invalid length 9, expected struct InventoryItem with 18 elements"},
        {R"([false,1,2,3,false,0,[],[],[],[],0,null,0,[],"Absent","Absent",null,null,1])", "trailing characters"},
        {R"({"count":1,"total":2})", "missing field `weapon`"},
        {R"({"weapon":false,"count":1,"total":2,"player_max":3,"hidden":false,"required_items":[],)"
         R"("drop_add_items":[],"add_items":[],"remove_drop_items":[]})",
         "missing field `flags`"},
        {head + R"(,"hand_model":"Absent"})", "ok"},
        {head + R"(,"hand_model":{"Absent":null}})", "ok"},
        {head + R"(,"hand_model":{"Model":"SWORD"}})", "ok"},
        {head + R"(,"hand_model":"Model"})", "invalid type: unit variant, expected newtype variant"},
        {head + R"(,"hand_model":"Sword"})", "unknown variant `Sword`, expected one of `Unexported`, `Absent`, `Model`"},
        {head + R"(,"hand_model":{}})", "expected value"},
        {head + R"(,"use_script":null,"inventory_extents":null})", "ok"},
        {head + R"(,"inventory_extents":[1,2]})", "invalid length 2, expected an array of length 3"},
        {head + R"(,"script_instances":-7})", "ok"},
        {R"({"weapon":false,"count":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"weapon":false,"count":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"weapon":false,"count":1.5})", "invalid type: floating point `1.5`, expected u32"},
        {R"({"weapon":1})", "invalid type: integer `1`, expected a boolean"},
        {head + R"(,"other":[{"a":[1,{"b":null}]}]})", "ok"},
        {head + R"(,"other":[1,}])", "expected value"},
    });
    // A near miss of a member name is a member outside the table.
    auto near_miss = json::read_document<hud::InventoryItem>(head + R"(,"inventory_extent":[1,2,3]})");
    ASSERT_TRUE(near_miss);
    EXPECT_FALSE(near_miss->inventory_extents);

    auto model = json::read_document<hud::InventoryItem>(head + R"(,"hand_model":{"Model":"SWORD"}})");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->hand_model, hud::ItemModel{std::string("SWORD")});
    EXPECT_EQ(model->inventory_model, hud::ItemModel{hud::Unexported{}});
}

hud::HudAsset small_hud() {
    hud::HudAsset h;
    h.labels = {{"b", "1"}, {"B", "2"}, {"a", "3"}};
    h.world_compass = {{10, 1}, {2, -2}};
    h.inventory = {{3, ten_fields()}};
    h.items = {hud::HudItem{3, 1, 1, {8, 8}, std::nullopt, std::nullopt}};
    return h;
}

TEST(HudDocumentReader, DocumentRows) {
    const std::string text = hud::hud_json(small_hud());
    auto with = [&](std::string_view member, std::string_view value) {
        return kelva_test_readers::with_member(text, member, value);
    };
    expect_cases<hud::HudAsset>({
        {with("candle_mode", "7"), "ok"},
        {with("candle_mode", "256"), "invalid value: integer `256`, expected u8"},
        {with("candle_mode", "-1"), "invalid value: integer `-1`, expected u8"},
        {with("candle_mode", "1.0"), "invalid type: floating point `1.0`, expected u8"},
        {with("override_ticks", "4294967296"), "invalid value: integer `4294967296`, expected u32"},
        {with("candle", "[-5,2147483647]"), "ok"},
        {with("candle", "[0,2147483648]"), "invalid value: integer `2147483648`, expected i32"},
        {with("walk_mode", "1"), "invalid type: integer `1`, expected a boolean"},
        {with("walk_mode", R"("on")"), "invalid type: string \"on\", expected a boolean"},
        {with("start_items", "{}"), "invalid type: map, expected a sequence"},
        {with("labels", "[]"), "invalid type: sequence, expected a map"},
        {with("inventory", R"({"70000":1})"), "invalid value: integer `70000`, expected u16"},
        {with("powerup_sizes", "[]"), "ok"},
        {text.substr(0, text.size() - 1) + R"(,"font":{}})", "duplicate field `font`"},
        {text.substr(0, text.size() - 1) + R"(,"walk_mode":true})", "duplicate field `walk_mode`"},
        {text + " x", "trailing characters"},
        {"", "EOF while parsing a value"},
    });
}

TEST(HudDocumentWriter, OrderAndIdentity) {
    const auto h = small_hud();
    const std::string text = hud::hud_json(h);
    EXPECT_NE(text.find(R"("labels":{"B":"2","a":"3","b":"1"})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("world_compass":{"2":-2,"10":1})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("selected":null)"), std::string::npos);
    EXPECT_NE(text.find(R"("torch_time":null)"), std::string::npos);
    EXPECT_NE(text.find(R"("island_map":{"map":[0,0],"cross":[]})"), std::string::npos);

    // Insertion order never reaches the bytes.
    hud::HudAsset reordered = h;
    reordered.labels.clear();
    reordered.labels.emplace("a", "3");
    reordered.labels.emplace("B", "2");
    reordered.labels.emplace("b", "1");
    EXPECT_EQ(hud::hud_identity(reordered), hud::hud_identity(h));

    const std::string identity = hud::hud_identity(h);
    EXPECT_EQ(identity.size(), 64u);
    EXPECT_EQ(identity.find_first_not_of("0123456789abcdef"), std::string::npos);
    hud::HudAsset changed = h;
    changed.torch_time = 0;  // none to a number
    EXPECT_NE(hud::hud_identity(changed), identity);

    auto back = hud::read_hud_document(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, h);
    auto failed = hud::load_hud_document("{}");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "HUD cache invalid; re-export installed HUD data: missing field `labels` at line 1 column 1");
    EXPECT_EQ(hud::load_hud_document(text).value(), h);
    auto bad = hud::read_hud_document("[]");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "invalid length 0, expected struct HudAsset with 29 elements at line 1 column 1");
}

}  // namespace
