// labels: artwork assets
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "assets/examine/examine_artwork.hpp"
#include "assets/hud/hud_records.hpp"
#include "assets/menu/book_records.hpp"
#include "assets/preferences/menu_preferences.hpp"
#include "base/json_record.hpp"

namespace json = kelva_base::json;
using namespace kelva_assets;

namespace {

template <class T>
void expect_round_trip(const T& value) {
    const std::string text = json::to_compact(value);
    auto back = json::read_document<T>(text);
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_EQ(*back, value) << text;
    EXPECT_EQ(json::to_compact(*back), text);
}

examine::ExamineFace triangle(std::optional<std::uint64_t> texture, std::optional<std::uint8_t> solid) {
    examine::ExamineFace f;
    for (std::uint64_t v : {0u, 1u, 2u}) f.corners.push_back({v, {0.5f, 0.25f}});
    f.normals.assign(3, {0.0f, 0.0f, 1.0f});
    if (texture) f.texture = json::Usize{*texture};
    f.solid = solid;
    f.brightness = 7;
    return f;
}

examine::ExamineArtwork one_model(examine::ExamineFace face) {
    examine::ExamineArtwork art;
    auto& m = art.models["BOTTLE"];
    m.radius = 1.5f;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.faces.push_back(std::move(face));
    art.textures.push_back({1, 1, {{255}}});
    return art;
}

}  // namespace

TEST(ExamineArtwork, GoldenCompactText) {
    auto art = one_model(triangle(std::nullopt, 4));
    EXPECT_EQ(json::to_compact(art),
              R"({"models":{"BOTTLE":{"radius":1.5,"vertices":[[0.0,0.0,0.0],[1.0,0.0,0.0],[0.0,1.0,0.0]],)"
              R"("faces":[{"corners":[{"vertex":0,"uv":[0.5,0.25]},{"vertex":1,"uv":[0.5,0.25]},)"
              R"({"vertex":2,"uv":[0.5,0.25]}],"texture":null,"solid":4,)"
              R"("normals":[[0.0,0.0,1.0],[0.0,0.0,1.0],[0.0,0.0,1.0]],"brightness":7}]}},)"
              R"("textures":[{"width":1,"height":1,"indices":"/w"}]})");
    expect_round_trip(art);
}

TEST(ExamineArtwork, IndicesAreUnpaddedBase64) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    for (const Case& c : {Case{{255}, "/w"}, Case{{1, 2}, "AQI"}, Case{{1, 2, 3}, "AQID"}, Case{{}, ""},
                          Case{{0xfb, 0xff, 0xbf, 0x00}, "+/+/AA"}}) {
        examine::ExamineTexture t{1, static_cast<std::uint16_t>(c.bytes.size()), {c.bytes}};
        const std::string text = json::to_compact(t);
        EXPECT_NE(text.find(std::string("\"indices\":\"") + c.text + "\""), std::string::npos) << text;
        EXPECT_EQ(examine::decode_base64(c.text), c.bytes) << c.text;
    }
    // Padding, foreign characters, a lone tail character and non-zero tail bits are refused.
    for (const char* bad : {"/w==", "A-", "AQIDB", "/x"}) EXPECT_FALSE(examine::decode_base64(bad)) << bad;
    auto read = json::read_document<examine::ExamineTexture>(R"({"width":1,"height":1,"indices":"/w=="})");
    EXPECT_FALSE(read.ok());
}

TEST(ExamineArtwork, NonFiniteRadiusIsWrittenAsNull) {
    auto art = one_model(triangle(0, std::nullopt));
    art.models["BOTTLE"].radius = std::numeric_limits<float>::infinity();
    EXPECT_NE(json::to_compact(art).find(R"("radius":null)"), std::string::npos);
}

TEST(ExamineArtwork, Validation) {
    const std::string bad_face = "examine: model BOTTLE has an invalid face";
    const std::string bad_texture = "examine: invalid texture dimensions";
    struct Case {
        const char* what;
        examine::ExamineArtwork art;
        std::string error;  // empty: valid
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, ""});
    cases.push_back({"solid face", one_model(triangle(std::nullopt, 3)), ""});
    cases.push_back({"texture and solid", one_model(triangle(0, 3)), ""});
    cases.push_back({"neither", one_model(triangle(std::nullopt, std::nullopt)), bad_face});
    cases.push_back({"texture past end", one_model(triangle(1, std::nullopt)), bad_face});
    {
        auto f = triangle(0, std::nullopt);
        f.corners.pop_back();
        f.normals.pop_back();
        cases.push_back({"two corners", one_model(f), bad_face});
    }
    {
        auto f = triangle(0, std::nullopt);
        f.normals.pop_back();
        cases.push_back({"two normals", one_model(f), bad_face});
    }
    {
        auto f = triangle(0, std::nullopt);
        f.corners[2].vertex = 3;
        cases.push_back({"vertex past end", one_model(f), bad_face});
    }
    {
        auto art = one_model(triangle(0, std::nullopt));
        art.textures[0] = {0, 5, {}};
        cases.push_back({"0 x 5", art, bad_texture});
        art.textures[0] = {1, 1, {{1, 2}}};
        cases.push_back({"one byte too many", art, bad_texture});
        // Faces are checked before textures.
        art.models["BOTTLE"].faces[0].texture = json::Usize{9};
        cases.push_back({"face before texture", art, bad_face});
    }
    for (const auto& c : cases) {
        auto result = c.art.validate();
        if (c.error.empty()) {
            EXPECT_TRUE(result.ok()) << c.what;
        } else {
            ASSERT_FALSE(result.ok()) << c.what;
            EXPECT_EQ(result.error().message(), c.error) << c.what;
        }
    }
}

TEST(HudRecords, ItemModelFormsAndNulls) {
    hud::InventoryItem item;
    item.hand_model = hud::Absent{};
    item.inventory_model = std::string("KEY01");
    const std::string text = json::to_compact(item);
    EXPECT_NE(text.find(R"("hand_model":"Absent","inventory_model":{"Model":"KEY01"})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("use_script":null)"), std::string::npos);
    EXPECT_NE(text.find(R"("inventory_extents":null,"description":null})"), std::string::npos);
    expect_round_trip(item);

    item.hand_model = hud::Unexported{};
    item.inventory_extents = std::array<std::int32_t, 3>{-2, 4, 0};
    EXPECT_NE(json::to_compact(item).find(R"("hand_model":"Unexported")"), std::string::npos);
    expect_round_trip(item);

    // Item numbers sort as numbers.
    std::map<std::uint16_t, hud::InventoryItem> inventory{{10, item}, {9, item}};
    const std::string map_text = json::to_compact(inventory);
    EXPECT_LT(map_text.find("\"9\""), map_text.find("\"10\""));
}

TEST(HudRecords, HudItemAndIslandMapGolden) {
    hud::HudItem item{3, 7, 2, {16, 12}, std::nullopt, std::string("Lamp")};
    EXPECT_EQ(json::to_compact(item),
              R"({"id":3,"bitmap":7,"count":2,"size":[16,12],"selected_size":null,"name":"Lamp"})");
    expect_round_trip(item);
    hud::IslandMapArtwork map{{640, 480}, {{8, 8}, {9, 9}}};
    EXPECT_EQ(json::to_compact(map), R"({"map":[640,480],"cross":[[8,8],[9,9]]})");
    expect_round_trip(map);
}

TEST(MenuRecords, PageGoldenWithSignedPositions) {
    menu::MenuPage page;
    menu::MenuEntry e;
    e.item = {"Load", 303, true, false, true, true};
    e.position = {-5, 20};
    e.output_position = {0, -1};
    e.slider = {-2147483647 - 1, 2147483647};
    e.texture = 4;
    page.entries.push_back(e);
    page.surfaces = {1, 2};
    EXPECT_EQ(json::to_compact(page),
              R"({"entries":[{"item":{"text":"Load","action":303,"selectable":true,"grayed":false,)"
              R"("implemented":true,"visible":true},"position":[-5,20],"output_position":[0,-1],)"
              R"("justify":0,"output_justify":0,"slider":[-2147483648,2147483647],"texture":4}],)"
              R"("selected":null,"surfaces":[1,2]})");
    expect_round_trip(page);
    page.selected = json::Usize{0};
    EXPECT_NE(json::to_compact(page).find(R"("selected":0,)"), std::string::npos);
}

TEST(MenuRecords, ModelAndTexturesRoundTrip) {
    menu::MenuModel model;
    model.position = {1.0f, -2.5f, 0.1f};
    model.frames = {{{0, 0, 0}, {1, 1, 1}}, {{0.5f, 0, 0}, {1, 1, 1}}};
    model.faces.push_back({{{0, {0.0625f, 1.0f}}, {1, {0, 0}}}, std::nullopt, {1, 2, 3, 255}});
    model.faces.push_back({{{1, {0, 0}}}, json::Usize{0}, {0, 0, 0, 0}});
    expect_round_trip(model);
    menu::PageTexture tex{2, 1, {5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}};
    // Byte lists are arrays of numbers in the book, never strings.
    EXPECT_EQ(json::to_compact(tex), R"({"width":2,"height":1,"indices":[5,6],"rgba":[1,2,3,255,4,5,6,255]})");
    expect_round_trip(tex);
    expect_round_trip(menu::MenuPicture{1, 1, {9, 8, 7, 255}});
}

TEST(MenuPreferencesRecord, CompactFormAndKeyBinding) {
    preferences::MenuPreferences p;
    p.values = {{603, 1}, {504, 0}, {-1, 5}};
    p.bindings[3] = 42;
    EXPECT_EQ(json::to_compact(p), R"({"values":{"-1":5,"504":0,"603":1},"bindings":[0,0,0,42,0,0,0,0,0,0,0,0,0,0,0]})");
    expect_round_trip(p);

    // A code moves from slot 3 to slot 7; rebinding in place keeps it.
    ASSERT_TRUE(preferences::bind_menu_key(p, 7, 42).ok());
    EXPECT_EQ(p.bindings[3], 0);
    EXPECT_EQ(p.bindings[7], 42);
    ASSERT_TRUE(preferences::bind_menu_key(p, 7, 42).ok());
    EXPECT_EQ(p.bindings[7], 42);
    ASSERT_TRUE(preferences::bind_menu_key(p, 14, 9).ok());
    EXPECT_EQ(p.bindings[14], 9);

    const auto before = p;
    auto refused = preferences::bind_menu_key(p, 15, 42);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "menu preferences: no binding slot 15");
    EXPECT_EQ(p, before);
}

TEST(HudRecords, WholeDocumentGoldenAndRoundTrip) {
    hud::HudAsset hud;
    hud.labels = {{"b", "x"}, {"B", "y"}};  // case makes two keys, upper case first
    hud.world_compass = {{10, -1}, {2, 5}};
    hud.notices = {{{"Walk off", "Walk on"}, {"Defend off", "Defend on"}}};
    hud.bindings[14] = 139;
    hud.font.start = 33;
    hud.font.line_height = 4;
    hud.inventory_screen = {{{1, 2}, {3, 4}, {5, 6}}};
    const std::string text = json::to_compact(hud);
    EXPECT_EQ(text,
              R"({"labels":{"B":"y","b":"x"},"candle_mode":0,"candle":[0,0],"candle_size":[0,0],"pickup":[0,0],)"
              R"("prompt":[0,0],"override_ticks":0,"compass":[0,0],"compass_size":[0,0],"world_compass":{"2":5,"10":-1},)"
              R"("powerup_slots":[[0,0],[0,0]],"powerup_sizes":[],"logbook":[0,0],"logbook_size":[0,0],)"
              R"("walk_mode":false,"auto_defend":false,"notices":[["Walk off","Walk on"],["Defend off","Defend on"]],)"
              R"("inventory":{},"start_items":[],"items":[],"selected":null,"bindings":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,139],)"
              R"("font":{"start":33,"line_height":4,"glyphs":[],"palette":[]},"text_alpha":[0,0],)"
              R"("player_text_alpha":[0,0],"used_text_alpha":[0,0],"torch_time":null,)"
              R"("inventory_screen":[[1,2],[3,4],[5,6]],"island_map":{"map":[0,0],"cross":[]}})");
    expect_round_trip(hud);
    hud.selected = 7;
    hud.torch_time = -3;
    expect_round_trip(hud);
}
