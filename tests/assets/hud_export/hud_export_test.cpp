// labels: artwork assets
// The HUD export over installs held in memory and on disk: what it writes,
// its failures with their exact texts, and when it skips.
#include "assets/hud_export/hud_export.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "assets/examine/examine_artwork.hpp"
#include "assets/hud/hud_records.hpp"
#include "assets/logbook/logbook_export.hpp"
#include "base/json_record.hpp"
#include "fixtures/gxa_writer.hpp"
#include "fixtures/hud_install.hpp"
#include "assets/source/install_index.hpp"
#include "assets/startup/menu_export.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/item_ini_writer.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"
#include "fixtures/ykd_writer.hpp"

namespace {

using namespace kelva_fixtures;
namespace hx = kelva_assets::hud_export;
namespace fs = std::filesystem;
namespace json = kelva_base::json;

std::string text_of(const ByteVec& v) { return std::string(v.begin(), v.end()); }

kelva_base::Status run(const InstallFiles& files, MemoryOutput& out) {
    MemorySource source(files);
    return hx::export_hud(source, out);
}

// The message of a failed export, or "ok".
std::string outcome(const InstallFiles& files) {
    MemoryOutput out;
    auto s = run(files, out);
    EXPECT_TRUE(out.written.empty());  // failures come before the first write
    return s ? "ok" : s.error().message();
}

InstallFiles with_system(const std::string& section, const std::string& key, const std::optional<std::string>& value) {
    auto ini = hud_system_ini();
    if (value) ini.set(section, key, *value);
    else ini.remove(section, key);
    auto files = hud_install_files();
    put_file(files, "SYSTEM.INI", ini.text());
    return files;
}

InstallFiles with_items(const std::function<void(SectionedIni&)>& change) {
    auto ini = hud_item_ini();
    change(ini);
    auto files = hud_install_files();
    put_file(files, "ITEM.INI", ini.text());
    return files;
}

InstallFiles with_file(const std::string& name, std::string bytes) {
    auto files = hud_install_files();
    put_file(files, name, std::move(bytes));
    return files;
}

InstallFiles without(const std::string& name) {
    auto files = hud_install_files();
    std::erase_if(files, [&](const auto& f) { return f.first == name; });
    return files;
}

// Installs with the given sheet frame counts in place of the fixture's.
std::string sheet(const std::string& name, std::size_t frames, std::uint16_t w = 4, std::uint16_t h = 3) {
    return text_of(hud_sheet(name, frames, w, h));
}

}  // namespace

TEST(HudExport, WritesPicturesThenDocumentsThenFingerprint) {
    MemoryOutput out;
    ASSERT_TRUE(run(hud_install_files(), out).ok());
    // 81 + 32 + 32 + 3 power-ups + 3 items + 2 selected + 1 border + 2 arrows + 1 map + 2 crosses.
    ASSERT_EQ(out.written.size(), 159u + 3u);
    EXPECT_EQ(out.written.front(), "hud/candle-00.png");
    EXPECT_EQ(out.written[80], "hud/candle-80.png");
    EXPECT_EQ(out.written[81], "hud/compass-00.png");
    EXPECT_EQ(out.written[145], "hud/powerup-00.png");
    EXPECT_EQ(out.written[158], "hud/cross-01.png");
    EXPECT_EQ((std::vector<std::string>(out.written.end() - 3, out.written.end())),
              (std::vector<std::string>{"hud/overlay.hud", "hud/examine.models", "hud/source.txt"}));
    const std::string& stamp = out.files["hud/source.txt"];
    EXPECT_FALSE(stamp.empty());
    EXPECT_TRUE(std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; })) << stamp;
    EXPECT_TRUE(out.files["hud/candle-00.png"].starts_with("\x89PNG"));
}

TEST(HudExport, PictureNamesKeepEveryDigitFromOneHundred) {
    auto files = hud_install_files({.powerup_frames = 101});
    MemoryOutput out;
    ASSERT_TRUE(run(files, out).ok());
    EXPECT_TRUE(out.exists("hud/powerup-09.png"));
    EXPECT_TRUE(out.exists("hud/powerup-99.png"));
    EXPECT_TRUE(out.exists("hud/powerup-100.png"));
}

// The HUD document without its font (the font's own form is fixed and tested
// with the font), member by member.
TEST(HudExport, GoldenHudDocument) {
    MemoryOutput out;
    ASSERT_TRUE(run(hud_install_files(), out).ok());
    std::string text = out.files["hud/overlay.hud"];
    const auto font_at = text.find(",\"font\":");
    const auto font_end = text.find(",\"text_alpha\":");
    ASSERT_NE(font_at, std::string::npos);
    ASSERT_NE(font_end, std::string::npos);
    text.erase(font_at, font_end - font_at);
    EXPECT_EQ(text,
              R"({"labels":{"#WON":"Running","#dof":"Defence off","#don":"Defence on","#wof":"Walking","TALK":"Hello","talk":"hello"},)"
              R"("candle_mode":1,"candle":[10,-20],"candle_size":[4,3],"pickup":[300,400],"prompt":[300,440],"override_ticks":91,)"
              R"("compass":[560,8],"compass_size":[4,3],"world_compass":{"2":-45,"10":90},"powerup_slots":[[1,2],[3,4]],)"
              R"("powerup_sizes":[[4,3],[4,3],[4,3]],"logbook":[600,420],"logbook_size":[4,3],"walk_mode":true,"auto_defend":false,)"
              R"("notices":[["Walking","Running"],["Defence off","Defence on"]],)"
              R"("inventory":{"1":{"weapon":true,"count":1,"total":2,"player_max":1,"hidden":false,"flags":0,"required_items":[2],)"
              R"("drop_add_items":[],"add_items":[],"remove_drop_items":[],"item_type":1,"use_script":"USESWORD","script_instances":0,)"
              R"("drop_use_items":[],"hand_model":{"Model":"SWORD"},"inventory_model":{"Model":"KEY"},"inventory_extents":[3,3,0],)"
              R"("description":null},)"
              R"("2":{"weapon":false,"count":0,"total":0,"player_max":0,"hidden":true,"flags":5,"required_items":[],"drop_add_items":[],)"
              R"("add_items":[],"remove_drop_items":[],"item_type":0,"use_script":null,"script_instances":0,"drop_use_items":[],)"
              R"("hand_model":"Absent","inventory_model":"Absent","inventory_extents":null,"description":null},)"
              R"("3":{"weapon":false,"count":0,"total":0,"player_max":0,"hidden":false,"flags":0,"required_items":[],"drop_add_items":[],)"
              R"("add_items":[],"remove_drop_items":[],"item_type":7,"use_script":null,"script_instances":0,"drop_use_items":[1,2],)"
              R"("hand_model":"Absent","inventory_model":{"Model":"KEY"},"inventory_extents":[3,3,0],"description":"A brass key"}},)"
              R"("start_items":[3,1],"items":[{"id":1,"bitmap":0,"count":1,"size":[4,3],"selected_size":[4,3],"name":"Sword"},)"
              R"({"id":3,"bitmap":2,"count":0,"size":[4,3],"selected_size":null,"name":"Key"}],"selected":3,)"
              R"("bindings":[72,80,75,77,30,31,32,33,23,0,0,50,0,0,0],)"
              R"("text_alpha":[255,199],"player_text_alpha":[128,100],"used_text_alpha":[64,50],"torch_time":600,)"
              R"("inventory_screen":[[8,6],[2,5],[2,5]],"island_map":{"map":[9,7],"cross":[[3,3],[3,3]]}})");
}

// Vertices (-2.5, 0, -1), (3.5, 1, 0), (0, -2, 1), (1, 1, 1); faces textured
// from bank 7 image 1 (twice), bank 302 image 2, and one solid colour 5.
TEST(HudExport, GoldenExamineDocument) {
    MemoryOutput out;
    ASSERT_TRUE(run(hud_install_files(), out).ok());
    EXPECT_EQ(out.files["hud/examine.models"],
              R"({"models":{"KEY":{"radius":2.0,"vertices":[[-2.5,0.0,-1.0],[3.5,1.0,0.0],[0.0,-2.0,1.0],[1.0,1.0,1.0]],"faces":[)"
              R"({"corners":[{"vertex":0,"uv":[1.0,0.0]},{"vertex":1,"uv":[2.0,1.0]},{"vertex":2,"uv":[2.0,2.0]}],"texture":0,)"
              R"("solid":null,"normals":[[0.0,0.0,1.0],[0.0,0.0,1.0],[0.0,0.0,1.0]],"brightness":40},)"
              R"({"corners":[{"vertex":1,"uv":[0.0,0.0]},{"vertex":3,"uv":[0.5,0.0]},{"vertex":2,"uv":[0.5,0.5]}],"texture":1,)"
              R"("solid":null,"normals":[[0.0,1.0,0.0],[0.0,1.0,0.0],[0.0,1.0,0.0]],"brightness":80},)"
              R"({"corners":[{"vertex":0,"uv":[0.0,0.0]},{"vertex":1,"uv":[0.0,0.0]},{"vertex":3,"uv":[0.0,0.0]}],"texture":null,)"
              R"("solid":5,"normals":[[1.0,0.0,0.0],[1.0,0.0,0.0],[1.0,0.0,0.0]],"brightness":120},)"
              R"({"corners":[{"vertex":3,"uv":[0.0,0.0]},{"vertex":2,"uv":[0.25,0.25]},{"vertex":0,"uv":[0.25,0.25]}],"texture":0,)"
              R"("solid":null,"normals":[[0.0,0.0,1.0],[0.0,0.0,1.0],[0.0,0.0,1.0]],"brightness":160}]}},)"
              R"("textures":[{"width":4,"height":4,"indices":"AgICAgICAgICAgICAgICAg"},{"width":2,"height":2,"indices":"AwMDAw"}]})");
}

TEST(HudExport, DocumentsReadBackEqual) {
    MemoryOutput out;
    ASSERT_TRUE(run(hud_install_files(), out).ok());
    auto hud = json::read_document<kelva_assets::hud::HudAsset>(out.files["hud/overlay.hud"]);
    ASSERT_TRUE(hud.ok()) << hud.error().message();
    EXPECT_EQ(json::to_compact(*hud), out.files["hud/overlay.hud"]);
    EXPECT_EQ(hud->font.glyphs.size(), 2u);
    auto examine = json::read_document<kelva_assets::examine::ExamineArtwork>(out.files["hud/examine.models"]);
    ASSERT_TRUE(examine.ok()) << examine.error().message();
    EXPECT_TRUE(examine->validate().ok());
    EXPECT_EQ(json::to_compact(*examine), out.files["hud/examine.models"]);
}

// A label byte that is not UTF-8 becomes the replacement character, so the
// document still reads back.
TEST(HudExport, LabelBytesBecomeText) {
    auto files = with_file("speech/ENGLISH.YKD",
                           text_of(write_ykd({{"#wof", ykd_payload("a", std::nullopt)}, {"#won", ykd_payload("b", std::nullopt)},
                                              {"#dof", ykd_payload("c", std::nullopt)}, {"#don", ykd_payload("d", std::nullopt)},
                                              {"\xff" "AB#", ykd_payload("e", std::nullopt)}})));
    MemoryOutput out;
    ASSERT_TRUE(run(files, out).ok());
    auto hud = json::read_document<kelva_assets::hud::HudAsset>(out.files["hud/overlay.hud"]);
    ASSERT_TRUE(hud.ok()) << hud.error().message();
    EXPECT_EQ(hud->labels.at("\xef\xbf\xbd" "AB#"), "e");
}

TEST(HudExport, IndexOrderDoesNotChangeAByte) {
    auto files = hud_install_files();
    MemoryOutput forward, backward;
    ASSERT_TRUE(run(files, forward).ok());
    std::reverse(files.begin(), files.end());
    ASSERT_TRUE(run(files, backward).ok());
    EXPECT_EQ(forward.files, backward.files);
}

TEST(HudExport, SettingsEdgeCases) {
    // No start item selected; no torch time; walk mode off.
    auto files = with_items([](SectionedIni& ini) { ini.remove("items", "start_item_select").remove("items", "torch_time"); });
    MemoryOutput out;
    ASSERT_TRUE(run(files, out).ok());
    const std::string& doc = out.files["hud/overlay.hud"];
    EXPECT_NE(doc.find(R"("selected":null,)"), std::string::npos);
    EXPECT_NE(doc.find(R"("torch_time":null,)"), std::string::npos);

    // 256 power-up frames are still one sheet; candle mode 0 and 2 are accepted.
    for (const auto& [key, value, expected] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"candle_mode", "0", R"("candle_mode":0,)"},
                                                                       {"candle_mode", "+2", R"("candle_mode":2,)"}}) {
        MemoryOutput o;
        ASSERT_TRUE(run(with_system("screen", key, value), o).ok()) << value;
        EXPECT_NE(o.files["hud/overlay.hud"].find(expected), std::string::npos) << value;
    }
    MemoryOutput many;
    ASSERT_TRUE(run(with_file("system/POWERUP.GXA", sheet("POWERUP", 256)), many).ok());
    EXPECT_TRUE(many.exists("hud/powerup-255.png"));
}

TEST(HudExport, FailuresWithTheirTexts) {
    struct Case {
        const char* what;
        InstallFiles files;
        std::string message;
    };
    const std::string conversion = "out of range integral type conversion attempted";
    std::vector<Case> cases = {
        {"candle mode 3", with_system("screen", "candle_mode", "3"), "hud: SYSTEM.INI [screen] candle_mode: expected 0, 1 or 2"},
        {"candle mode -1", with_system("screen", "candle_mode", "-1"), "hud: SYSTEM.INI [screen] candle_mode: expected 0, 1 or 2"},
        {"candle mode missing", with_system("screen", "candle_mode", std::nullopt), "hud: SYSTEM.INI [screen] candle_mode is missing"},
        {"no item file", with_system("system", "item_ini", std::nullopt), "hud: SYSTEM.INI [system] item_ini is missing"},
        {"no power-up sheet", with_system("system", "game_bitmap", std::nullopt), "hud: SYSTEM.INI [system] game_bitmap is missing"},
        {"no dialogue setting", with_system("system", "ykd_filename", std::nullopt), "hud: SYSTEM.INI [system] ykd_filename is missing"},
        {"dialogue absent", without("speech/ENGLISH.YKD"), "missing original file speech/ENGLISH.YKD"},
        {"font_used above 255", with_system("3dfx", "font_used", "1,256"),
         "hud: SYSTEM.INI [3dfx] font_used: font_used: 256 exceeds 255"},
        {"override time negative", with_system("game", "ykd_pickup_override_time", "-1"), conversion},
        {"second power-up slot", with_system("system", "game_yco2", std::nullopt), "hud: SYSTEM.INI [system] game_yco2 is missing"},
        {"80 candle frames", with_file("system/SNUFF.GXA", sheet("SNUFF", 80)),
         "hud: system/SNUFF.GXA: expected 81 equally sized frames"},
        {"compass frames of two sizes",
         with_file("system/COMPASS2.GXA",
                   text_of(write_gxa_image("C", ByteVec(768, 0),
                                           [] {
                                               std::vector<GxaFrameFields> f(31, gxa_packed_frame(4, 3, 0, ByteVec(12, 1)));
                                               f.push_back(gxa_packed_frame(3, 4, 0, ByteVec(12, 1)));
                                               return f;
                                           }()))),
         "hud: system/COMPASS2.GXA: expected 32 equally sized frames"},
        {"257 power-ups", with_file("system/POWERUP.GXA", sheet("POWERUP", 257)), "hud: system\\POWERUP.GXA: expected 1 to 256 frames"},
        {"one arrow", with_file("system/INVARROW.GXA", sheet("INVARROW", 1)),
         "hud: system/INVBORDR.GXA needs one frame and system/INVARROW.GXA two"},
        {"empty brackets", with_file("WORLD.INI", "[world]\nworld_compass[]=1\n"), "hud: WORLD.INI [world] world_compass[] = 1"},
        {"letter in brackets", with_file("WORLD.INI", "[world]\nworld_compass[x]=1\n"), "hud: WORLD.INI [world] world_compass[x] = 1"},
        {"negative world", with_file("WORLD.INI", "[world]\nworld_compass[-1]=1\n"), "hud: WORLD.INI [world] world_compass[-1] = 1"},
        {"value not a number", with_file("WORLD.INI", "[World]\nWorld_Compass[3]=north\n"),
         "hud: WORLD.INI [world] world_compass[3] = north"},
        {"no #don text",
         with_file("speech/ENGLISH.YKD", text_of(write_ykd({{"#wof", ykd_payload("a", std::nullopt)},
                                                            {"#won", ykd_payload("b", std::nullopt)},
                                                            {"#dof", ykd_payload("c", std::nullopt)}}))),
         "hud: speech/ENGLISH.YKD: no #don text"},
        {"no bitmap_file", with_items([](SectionedIni& i) { i.remove("items", "bitmap_file"); }), "hud: ITEM.INI bitmap_file missing"},
        {"no selected sheet", with_items([](SectionedIni& i) { i.remove("items", "bitmap_selected_file"); }),
         "hud: ITEM.INI bitmap_selected_file missing"},
        {"bitmap equal to the frame count", with_items([](SectionedIni& i) { set_item(i, 3, "bitmap", "3"); }),
         "hud: ITEM.INI bitmap[3] = 3 is not in system\\ITEMS.GXA"},
        {"visible item without bitmap", with_items([](SectionedIni& i) { i.remove("items", "bitmap[3]"); }),
         "hud: ITEM.INI bitmap[3] missing"},
        {"initial item above 16 bits", with_items([](SectionedIni& i) { i.set("items", "start_item_select", "65536"); }),
         "hud: ITEM.INI initial item ID exceeds u16"},
        {"start item above 16 bits", with_items([](SectionedIni& i) { i.set("items", "start_item_list", "1,65536"); }),
         "hud: starting item ID exceeds u16"},
        {"item number above 16 bits", with_items([](SectionedIni& i) { set_item(i, 65536, "hide", "1"); }),
         "hud: ITEM.INI item ID exceeds u16"},
        {"examine model absent", with_items([](SectionedIni& i) { set_item(i, 3, "inventory_object_file", "LAMP.3DC"); }),
         "model LAMP absent from INVENTRY.ROB"},
        {"keys without primaries", with_file("KEYS.INI", "[input]\n"), ""},
        {"keys not UTF-8", with_file("KEYS.INI", "[input]\n\xff\n"), "hud: KEYS.INI is not UTF-8"},
        {"item file not UTF-8", with_file("ITEM.INI", "[items]\n\xff\n"), "hud: ITEM.INI is not UTF-8"},
        {"system file not UTF-8", with_file("SYSTEM.INI", "[system]\n\xfe\n"), "hud: SYSTEM.INI is not UTF-8"},
        {"no inventory archive", without("fxart/INVENTRY.ROB"), "hud: fxart/INVENTRY.ROB"},
        {"no font", without("fonts/TAVSEL.FNT"), "hud: fonts/TAVSEL.FNT"},
    };
    for (auto& c : cases) {
        const std::string got = outcome(c.files);
        if (c.message.empty()) {
            EXPECT_TRUE(got.starts_with("hud: KEYS.INI: ") && got.size() > 15) << c.what << ": " << got;
        } else {
            EXPECT_EQ(got, c.message) << c.what;
        }
    }
}

// The typed settings reader runs first and refuses values of the wrong form
// before the export's own lookups see them.
TEST(HudExport, TypedSettingsReaderRefusesFirst) {
    for (const auto& [section, key, value] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"screen", "candle_mode", "bright"},
             {"3dfx", "font_sel", "200"},
             {"system", "candle_xco", "2147483648"},
             {"game", "ykd_pickup_override_time", "4294967296"},
             {"kelva", "walk_mode", "yes"}}) {
        MemoryOutput out;
        auto s = run(with_system(section, key, value), out);
        ASSERT_FALSE(s.ok()) << key;
        EXPECT_EQ(s.error().message(), "hud: SYSTEM.INI") << key;
        EXPECT_NE(s.error().chained().find("[" + section + "] " + key), std::string::npos) << s.error().chained();
        EXPECT_TRUE(out.written.empty());
    }
}

// The export's own lookups over the INI text, where the typed reader is silent.
TEST(HudExport, SettingLookups) {
    const std::string text =
        "[screen]\ncandle_mode=bright\n[system]\nbig=9223372036854775807\nover=9223372036854775808\nplus=+7\n"
        "minus=-0\nsign=+\nspace=1 2\ncandle_xco=2147483648\ncandle_yco=0\nlogbook_xco=-2147483648\nlogbook_yco=2147483647\n"
        "[3dfx]\nfont_sel=1,2,3\nfont_norm=0,255\n";
    auto ini = hx::read_ini_text(kelva_base::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), "SYSTEM.INI");
    ASSERT_TRUE(ini.ok());
    const auto integer = [&](std::string_view section, std::string_view key) -> std::string {
        auto r = hx::system_integer(*ini, section, key);
        return r ? std::to_string(*r) : r.error().message();
    };
    EXPECT_EQ(integer("screen", "candle_mode"), "hud: SYSTEM.INI [screen] candle_mode: expected a number, got bright");
    EXPECT_EQ(integer("system", "big"), "9223372036854775807");
    EXPECT_EQ(integer("system", "over"), "hud: SYSTEM.INI [system] over: expected a number, got 9223372036854775808");
    EXPECT_EQ(integer("system", "plus"), "7");
    EXPECT_EQ(integer("system", "minus"), "0");
    EXPECT_EQ(integer("system", "sign"), "hud: SYSTEM.INI [system] sign: expected a number, got +");
    EXPECT_EQ(integer("system", "space"), "hud: SYSTEM.INI [system] space: expected a number, got 1 2");
    EXPECT_EQ(integer("system", "none"), "hud: SYSTEM.INI [system] none is missing");

    auto candle = hx::system_point(*ini, "candle", "");
    ASSERT_FALSE(candle.ok());
    EXPECT_EQ(candle.error().message(), "out of range integral type conversion attempted");
    auto logbook = hx::system_point(*ini, "logbook", "");
    ASSERT_TRUE(logbook.ok());
    EXPECT_EQ(*logbook, (std::array<std::int32_t, 2>{-2147483648, 2147483647}));
    auto game = hx::system_point(*ini, "game", "1");
    ASSERT_FALSE(game.ok());
    EXPECT_EQ(game.error().message(), "hud: SYSTEM.INI [system] game_xco1 is missing");
}

TEST(HudExport, WorldCompassKeysInKeyOrder) {
    // "[+2]" sorts before "[2]", so the plain spelling wins; a key without brackets is no entry.
    MemoryOutput out;
    ASSERT_TRUE(run(with_file("WORLD.INI", "[world]\nworld_compass[2]=-45\nworld_compass[+2]=5\nworld_compass=7\n"
                                           "world_compass[4294967295]=-2147483648\n[other]\nworld_compass[3]=1\n"),
                    out)
                    .ok());
    EXPECT_NE(out.files["hud/overlay.hud"].find(R"("world_compass":{"2":-45,"4294967295":-2147483648},)"), std::string::npos);
}

TEST(HudExport, RerunWithUnchangedInputsWritesNothing) {
    const auto files = hud_install_files();
    MemoryOutput out;
    ASSERT_TRUE(run(files, out).ok());
    out.written.clear();
    ASSERT_TRUE(run(files, out).ok());
    EXPECT_TRUE(out.written.empty());
}

TEST(HudExport, WhatMakesARerun) {
    const auto files = hud_install_files();
    struct Case {
        const char* what;
        std::function<void(MemoryOutput&)> change;
        bool reruns;
    };
    const std::vector<Case> cases = {
        {"examine models deleted", [](MemoryOutput& o) { o.files.erase("hud/examine.models"); }, true},
        {"overlay deleted", [](MemoryOutput& o) { o.files.erase("hud/overlay.hud"); }, true},
        {"a picture deleted", [](MemoryOutput& o) { o.files.erase("hud/compass-07.png"); }, false},
        {"fingerprint with a line break", [](MemoryOutput& o) { o.files["hud/source.txt"] += "\n"; }, true},
        {"fingerprint deleted", [](MemoryOutput& o) { o.files.erase("hud/source.txt"); }, true},
        {"fingerprint not UTF-8", [](MemoryOutput& o) { o.files["hud/source.txt"] = "\xff"; }, true},
    };
    for (const auto& c : cases) {
        MemoryOutput out;
        ASSERT_TRUE(run(files, out).ok());
        c.change(out);
        out.written.clear();
        ASSERT_TRUE(run(files, out).ok()) << c.what;
        EXPECT_EQ(!out.written.empty(), c.reruns) << c.what;
        if (c.reruns) {
            EXPECT_EQ(out.written.back(), "hud/source.txt") << c.what;
        }
    }
}

// Every one of the sixteen files is covered: a changed byte means no skip
// (the run converts, or fails on the damaged file).
TEST(HudExport, EveryInputFileIsFingerprinted) {
    const auto files = hud_install_files();
    MemoryOutput out;
    ASSERT_TRUE(run(files, out).ok());
    for (const char* name : {"SYSTEM.INI", "ITEM.INI", "KEYS.INI", "WORLD.INI", "fxart/INVENTRY.ROB", "system/SNUFF.GXA",
                             "system/COMPASS2.GXA", "system/SCROLL.GXA", "system/POWERUP.GXA", "system/ITEMS.GXA",
                             "system/ITEMSEL.GXA", "system/INVBORDR.GXA", "system/INVARROW.GXA", "system/MAPMAP.GXA",
                             "system/CROSS.GXA", "fonts/TAVSEL.FNT"}) {
        auto changed = files;
        auto it = std::find_if(changed.begin(), changed.end(), [&](const auto& f) { return f.first == name; });
        ASSERT_NE(it, changed.end()) << name;
        it->second += "\n";
        MemoryOutput copy = out;
        copy.written.clear();
        auto s = run(changed, copy);
        EXPECT_TRUE(!s.ok() || !copy.written.empty()) << name;
    }
    // Files the export does not read leave it skipped.
    auto unrelated = files;
    put_file(unrelated, "maps/other.wld", "x");
    MemoryOutput copy = out;
    copy.written.clear();
    ASSERT_TRUE(run(unrelated, copy).ok());
    EXPECT_TRUE(copy.written.empty());
}

TEST(HudExport, DialogueReplacedInPlaceOrMovedReruns) {
    auto files = hud_install_files();
    MemoryOutput out;
    ASSERT_TRUE(run(files, out).ok());

    // Moved: another location, same bytes.
    auto moved = files;
    put_file(moved, "SYSTEM.INI", hud_system_ini().set("system", "ykd_filename", "ENGLISH.YKD").text(IniWriter::Eol::CrLf));
    put_file(moved, "ENGLISH.YKD", text_of(hud_dialogue()));
    MemoryOutput a = out;
    a.written.clear();
    ASSERT_TRUE(run(moved, a).ok());
    EXPECT_FALSE(a.written.empty());

    // Replaced in place: a source without digests stands in the contents.
    auto replaced = files;
    put_file(replaced, "speech/ENGLISH.YKD",
             text_of(write_ykd({{"#wof", ykd_payload("Slow", std::nullopt)}, {"#won", ykd_payload("Fast", std::nullopt)},
                                {"#dof", ykd_payload("Off", std::nullopt)}, {"#don", ykd_payload("On", std::nullopt)}})));
    MemoryOutput b = out;
    b.written.clear();
    ASSERT_TRUE(run(replaced, b).ok());
    EXPECT_NE(b.files["hud/overlay.hud"].find(R"("notices":[["Slow","Fast"],["Off","On"]])"), std::string::npos);
}

namespace {

// The memory install seen through a source that keeps digests, as the install
// index does, and records the files read in order.
class RecordingSource final : public kelva_assets::source::OriginalSource {
public:
    explicit RecordingSource(const InstallFiles& files) : inner_(files) {}
    const std::vector<kelva_assets::source::SourceEntry>& index() const override { return inner_.index(); }
    kelva_base::Result<kelva_assets::source::ByteBuffer> read_range(std::string_view name, std::uint64_t offset,
                                                                    std::uint64_t length) const override {
        reads.emplace_back(name);
        return inner_.read_range(name, offset, length);
    }
    std::optional<std::string> digest(std::string_view name) const override { return "d:" + std::string(name); }
    mutable std::vector<std::string> reads;

private:
    MemorySource inner_;
};

}  // namespace

TEST(HudExport, ReadsInOrderAndTheDialogueOnlyWhenConverting) {
    const std::vector<std::string> inputs = {
        "SYSTEM.INI",          "ITEM.INI",           "KEYS.INI",           "WORLD.INI",           "fxart/INVENTRY.ROB",
        "system/SNUFF.GXA",    "system/COMPASS2.GXA", "system/SCROLL.GXA",  "system/POWERUP.GXA",  "system/ITEMS.GXA",
        "system/ITEMSEL.GXA",  "system/INVBORDR.GXA", "system/INVARROW.GXA", "system/MAPMAP.GXA", "system/CROSS.GXA",
        "fonts/TAVSEL.FNT"};
    RecordingSource source(hud_install_files());
    MemoryOutput out;
    ASSERT_TRUE(hx::export_hud(source, out).ok());
    auto first = inputs;
    // The dialogue, then the banks in the order the examine model's faces name them.
    for (const char* more : {"speech/ENGLISH.YKD", "fxart/TEXQVB.007", "fxart/TEXQVB.302"}) first.emplace_back(more);
    EXPECT_EQ(source.reads, first);

    source.reads.clear();
    out.written.clear();
    ASSERT_TRUE(hx::export_hud(source, out).ok());
    EXPECT_EQ(source.reads, inputs);
    EXPECT_TRUE(out.written.empty());
}

TEST(HudExport, FailureWhileWritingLeavesNoFingerprint) {
    const auto files = hud_install_files();
    MemoryOutput out;
    ASSERT_TRUE(run(files, out).ok());
    const auto changed = with_system("system", "compass_xco", "561");
    {
        MemorySource source(changed);
        RefusingOutput failing("hud/overlay.hud");
        failing.inner = out;
        auto s = hx::export_hud(source, failing);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().message(), "disk full");
        out = failing.inner;
    }
    EXPECT_FALSE(out.exists("hud/source.txt"));
    // The next run converts everything again, whatever the pictures hold.
    out.written.clear();
    ASSERT_TRUE(run(changed, out).ok());
    EXPECT_EQ(out.written.size(), 162u);
    EXPECT_NE(out.files["hud/overlay.hud"].find(R"("compass":[561,8])"), std::string::npos);
}

TEST(HudExport, ConversionFailureWritesNothing) {
    MemoryOutput out;
    ASSERT_TRUE(run(hud_install_files(), out).ok());
    const auto before = out.files;
    out.written.clear();
    ASSERT_FALSE(run(with_system("screen", "candle_mode", "3"), out).ok());
    EXPECT_TRUE(out.written.empty());
    EXPECT_EQ(out.files, before);  // the old fingerprint stays; it no longer matches
}

TEST(HudExport, FramePixelCountChecked) {
    MemoryOutput out;
    const ByteVec pixels(4 * 6, 9);
    auto bad = hx::write_frame_png(out, "x-00.png", 3, 3, pixels);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message(), "hud: frame pixel count is invalid");
    ASSERT_TRUE(hx::write_frame_png(out, "x-00.png", 3, 2, pixels).ok());
    EXPECT_TRUE(out.exists("hud/x-00.png"));
}

TEST(HudExport, DialogueTextFoldsOnlyTheCatalogueLetters) {
    const std::map<std::string, std::string> catalogue = {{"#WOF", "upper"}, {"#wof", "lower"}, {"#wofx", "long"}};
    EXPECT_EQ(*hx::dialogue_text(catalogue, "E.YKD", "#wof"), "upper");  // first in label order
    auto none = hx::dialogue_text(catalogue, "E.YKD", "#won");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message(), "hud: E.YKD: no #won text");
}

// ---------------------------------------------------------------- on disk

namespace {

struct DiskInstall {
    TempDir dir;
    std::unique_ptr<InstallBuilder> install;
    fs::path cache;

    explicit DiskInstall(const InstallFiles& files) {
        install = std::make_unique<InstallBuilder>(dir.path() / "store");
        for (const auto& [name, bytes] : files) install->file(name, bytes);
        cache = dir.path() / "cache";
    }
};

std::map<std::string, fs::file_time_type> times_below(const fs::path& root) {
    std::map<std::string, fs::file_time_type> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = e.last_write_time();
    return out;
}

}  // namespace

TEST(HudAndLogbook, WritesBothAndRerunKeepsEveryFileTime) {
    DiskInstall disk(hud_install_files());
    ASSERT_TRUE(kelva_assets::export_hud_and_logbook(disk.install->root(), disk.cache).ok());
    EXPECT_TRUE(fs::exists(disk.cache / "logbook/reader.logbook"));
    EXPECT_TRUE(fs::exists(disk.cache / "hud/overlay.hud"));
    EXPECT_TRUE(fs::exists(disk.cache / "hud/cross-01.png"));
    const auto before = times_below(disk.cache);
    EXPECT_EQ(before.size(), 1u + 162u);
    ASSERT_TRUE(kelva_assets::export_hud_and_logbook(disk.install->root(), disk.cache).ok());
    EXPECT_EQ(times_below(disk.cache), before);
}

// The menu book export and this one run on the same install, as the start-up
// export runs them one after the other.
TEST(HudAndLogbook, OneInstallServesTheMenuBookToo) {
    DiskInstall disk(hud_install_files());
    auto menu = kelva_assets::startup::export_menu(disk.install->root(), disk.cache);
    ASSERT_TRUE(menu.ok()) << menu.error().chained();
    ASSERT_TRUE(kelva_assets::export_hud_and_logbook(disk.install->root(), disk.cache).ok());
    EXPECT_TRUE(fs::exists(disk.cache / "menu/book.menu"));
    EXPECT_TRUE(fs::exists(disk.cache / "hud/examine.models"));
}

TEST(HudAndLogbook, FailingLogbookStopsTheHud) {
    DiskInstall disk(without("system/LOGPAPER.GXA"));
    auto s = kelva_assets::export_hud_and_logbook(disk.install->root(), disk.cache);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "logbook: SYSTEM/LOGPAPER.GXA");
    EXPECT_FALSE(fs::exists(disk.cache / "hud"));
}

TEST(HudAndLogbook, CacheInsideTheInstallIsRefused) {
    DiskInstall disk(hud_install_files());
    EXPECT_FALSE(kelva_assets::export_hud_and_logbook(disk.install->root(), disk.install->root() / "cache").ok());
    EXPECT_FALSE(fs::exists(disk.install->root() / "cache"));
}

// The index digest covers a dialogue file rewritten in place: the labels follow it.
TEST(HudAndLogbook, DialogueRewrittenInPlaceReruns) {
    DiskInstall disk(hud_install_files());
    const kelva_assets::install::GameInstall install{disk.install->root()};
    const auto export_once = [&] {
        auto index = kelva_assets::source::index_install(install);
        EXPECT_TRUE(index.ok());
        auto cache = kelva_assets::source::CacheFolder::open(install, disk.cache);
        EXPECT_TRUE(cache.ok());
        return hx::export_hud(*index, *cache);
    };
    ASSERT_TRUE(export_once().ok());
    disk.install->file("speech/ENGLISH.YKD",
                       text_of(write_ykd({{"#wof", ykd_payload("Slow", std::nullopt)}, {"#won", ykd_payload("Fast", std::nullopt)},
                                          {"#dof", ykd_payload("Off", std::nullopt)}, {"#don", ykd_payload("On", std::nullopt)}})));
    disk.install->mtime("speech/ENGLISH.YKD", 2000000000);
    ASSERT_TRUE(export_once().ok());
    const std::string doc = read_file(disk.cache / "hud/overlay.hud");
    EXPECT_TRUE(doc.starts_with(R"({"labels":{"#dof":"Off","#don":"On","#wof":"Slow","#won":"Fast"},)")) << doc.substr(0, 120);
}
