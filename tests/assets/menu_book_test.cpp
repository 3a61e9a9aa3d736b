// labels: artwork assets
#include "assets/menu/book.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kelva_assets::menu;
namespace json = kelva_base::json;

namespace {

MenuPicture picture(std::uint16_t w, std::uint16_t h) { return {w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 1)}; }

MenuModel model(std::size_t frames) {
    MenuModel m;
    m.frames.assign(frames, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    m.faces.push_back({{{0, {0, 0}}, {1, {1, 0}}, {2, {0, 1}}}, json::Usize{0}, {}});
    return m;
}

MenuAsset valid_book() {
    MenuAsset m;
    m.clock = {30, 10, 60, true, false};
    m.new_game.loading = {picture(640, 480)};
    m.textures = {{1, 1, {3}, {1, 2, 3, 255}}, {2, 1, {3, 4}, std::vector<std::uint8_t>(8, 0)}};
    for (std::uint8_t p = 0; p <= 7; ++p) {
        MenuEntry e;
        e.item = {"Play", 101, true, false, true, true};
        e.texture = 1;
        m.pages[p] = {{e}, json::Usize{0}, {0, 1}};
    }
    for (std::size_t i = 0; i < 5; ++i) m.models.push_back(model(i == 2 ? 1 : 9));
    m.palette.resize(256);
    m.confirmation.picture = picture(4, 2);
    m.confirmation.font.line_height = 9;
    m.checks = {picture(2, 2), picture(2, 2)};
    m.sliders = {picture(3, 1)};
    m.key_names.assign(140, "Key");
    m.waiting_message = "Please wait";
    m.defaults.values = {{504, 1}, {505, 0}, {601, 10}, {602, 20}, {603, 0}};
    m.repeat_seconds = 5.0f;
    return m;
}

}  // namespace

TEST(MenuBook, ValidationRulesInOrder) {
    ASSERT_TRUE(validate_menu(valid_book()).ok());
    struct Case {
        const char* what;
        std::function<void(MenuAsset&)> spoil;
        std::string error;  // empty: still valid
    };
    const std::string loading = "menu: invalid new-game loading artwork";
    const std::vector<Case> cases = {
        {"version 16 first", [](auto& m) { m.version = 16; m.palette.clear(); }, "menu: cache version 16 unsupported; re-export"},
        {"rate 8388607", [](auto& m) { m.clock.normal_frame_rate = 8388607; }, ""},
        {"rate 8388608", [](auto& m) { m.clock.normal_frame_rate = 8388608; },
         "SYSTEM.INI [system] normal_frame_rate 8388608 is unsupported"},
        {"rate 0", [](auto& m) { m.clock.normal_frame_rate = 0; }, "SYSTEM.INI [system] normal_frame_rate 0 is unsupported"},
        {"min equals max", [](auto& m) { m.clock.min_frame_rate = m.clock.max_frame_rate; }, ""},
        {"min 0", [](auto& m) { m.clock.min_frame_rate = 0; }, "SYSTEM.INI [system] invalid min_frame_rate 0 / max_frame_rate 60"},
        {"max 2^31", [](auto& m) { m.clock.max_frame_rate = 2147483648u; },
         "SYSTEM.INI [system] invalid min_frame_rate 10 / max_frame_rate 2147483648"},
        {"confirmation line height", [](auto& m) { m.confirmation.font.line_height = 0; },
         "menu: confirmation font has no line height"},
        {"palette before pages", [](auto& m) { m.palette.pop_back(); m.pages.erase(3); }, "menu: invalid palette/key-name count"},
        {"no page 3", [](auto& m) { m.pages.erase(3); }, "menu: missing supported page"},
        {"page 12 checked too", [](auto& m) { m.pages[12] = {}; }, "menu: page 12: invalid surfaces/entries"},
        {"repeat 0", [](auto& m) { m.repeat_seconds = 0.0f; }, "menu: invalid repeat delay"},
        {"repeat NaN", [](auto& m) { m.repeat_seconds = std::nanf(""); }, "menu: invalid repeat delay"},
        {"repeat tiny", [](auto& m) { m.repeat_seconds = 1e-30f; }, ""},
        {"defaults", [](auto& m) { m.defaults.bindings[0] = 140; }, "menu preferences: invalid binding code"},
        {"key name", [](auto& m) { m.key_names[139] = "\xc3\xa9"; }, "menu: unsupported key-name/prompt text"},
        {"texture 0 x 5", [](auto& m) { m.textures[0] = {0, 5, {}, {}}; }, "menu: invalid texture dimensions/pixel count"},
        {"picture width 0", [](auto& m) { m.movies.push_back({0, 1, {}}); }, "menu: invalid widget dimensions/pixel count"},
        {"one check", [](auto& m) { m.checks.pop_back(); }, "menu: missing widget frames"},
        {"640 x 481", [](auto& m) { m.new_game.loading[0] = picture(640, 481); }, loading},
        {"no loading", [](auto& m) { m.new_game.loading.clear(); }, loading},
        {"glyph 0 x 0", [](auto& m) { m.fonts[1].glyphs.push_back({true, 0, 0, {}, {}}); }, ""},
        {"glyph 3 x 2 of 5", [](auto& m) { m.fonts[1].glyphs.push_back({true, 3, 2, {}, {1, 1, 1, 1, 1}}); },
         "menu: invalid glyph pixel count"},
        {"slider 5 5", [](auto& m) { m.pages[1].entries[0].slider = {5, 5}; }, ""},
        {"slider 6 5", [](auto& m) { m.pages[1].entries[0].slider = {6, 5}; }, "menu: page 1: invalid entry \"Play\""},
        {"texture not a surface", [](auto& m) { m.pages[2].surfaces = {1}; m.pages[2].entries[0].texture = 0; },
         "menu: page 2: invalid entry \"Play\""},
        {"selected grayed", [](auto& m) { m.pages[4].entries[0].item.grayed = true; }, "menu: page 4: invalid selection"},
        {"selected empty", [](auto& m) { m.pages[4].entries[0].item.text.clear(); }, "menu: page 4: invalid selection"},
        {"selected past end", [](auto& m) { m.pages[4].selected = json::Usize{1}; }, "menu: page 4: invalid selection"},
        {"non-ASCII text", [](auto& m) { m.pages[0].entries[0].item.text = "Caf\xc3\xa9 \"1\"\n"; },
         "menu: page 0: unsupported text \"Caf\xc3\xa9 \\\"1\\\"\\n\""},
        {"four models", [](auto& m) { m.models.pop_back(); }, "menu: invalid model count"},
        {"model 2 with 9 frames", [](auto& m) { m.models[2] = model(9); }, "menu: model 2: invalid authored frames"},
        {"model 0 with 1 frame", [](auto& m) { m.models[0] = model(1); }, "menu: model 0: invalid authored frames"},
        {"NaN position", [](auto& m) { m.models[3].position[1] = std::nanf(""); }, "menu: model 3: invalid authored frames"},
        {"NaN vertex", [](auto& m) { m.models[4].frames[8][2][0] = std::nanf(""); }, "menu: model 4: invalid authored frames"},
        {"two corners", [](auto& m) { m.models[1].faces[0].corners.pop_back(); }, "menu: model 1: invalid face"},
        {"NaN uv", [](auto& m) { m.models[1].faces[0].corners[0].uv[1] = std::nanf(""); }, "menu: model 1: invalid face"},
    };
    for (const auto& c : cases) {
        auto m = valid_book();
        c.spoil(m);
        auto r = validate_menu(m);
        if (c.error.empty()) {
            EXPECT_TRUE(r.ok()) << c.what << ": " << r.error().message();
        } else {
            ASSERT_FALSE(r.ok()) << c.what;
            EXPECT_EQ(r.error().message(), c.error) << c.what;
        }
    }
}

TEST(MenuBook, DebugText) {
    EXPECT_EQ(debug_text("a\tb\\c\0d\x01"), "\"a\\tb\\\\c\"");  // stops at the literal's NUL
    EXPECT_EQ(debug_text(std::string("x\0\x01\x7f\r", 5)), "\"x\\0\\u{1}\\u{7f}\\r\"");
    EXPECT_EQ(debug_text("\xc2\x85\xc3\xa9"), "\"\\u{85}\xc3\xa9\"");
}

TEST(MenuBook, WriteThenReadEqual) {
    auto m = valid_book();
    const std::string text = json::to_compact(m);
    const std::string head =
        R"({"version":17,"clock":{"normal_frame_rate":30,"min_frame_rate":10,"max_frame_rate":60,"use_smooth_fps":true,)"
        R"("use_smooth_divisor":false},"new_game":{"world":0,"marker":0,"loading":[{"width":640,"height":480,"rgba":[1,)";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find(R"(,"repeat_seconds":5.0})"), std::string::npos);
    auto back = json::read_document<MenuAsset>(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, m);
}
