// labels: exportbase assets
#include "assets/source/messages.hpp"

#include <gtest/gtest.h>

#include "assets/console/nearest_colour.hpp"
#include "assets/source/failure_context.hpp"
#include "assets/source/install_source.hpp"
#include "fixtures/tools.hpp"

using namespace kelva_assets::source;
using kelva_base::Error;
using kelva_base::Result;

TEST(ExportMessages, Templates) {
    struct Case { Error error; const char* text; };
    const Case cases[] = {
        {hud_font_list_error(HudFontList::Sel, "bad number"), "hud: SYSTEM.INI [3dfx] font_sel: bad number"},
        {hud_font_list_error(HudFontList::Norm, "x"), "hud: SYSTEM.INI [3dfx] font_norm: x"},
        {hud_font_list_error(HudFontList::Used, "x"), "hud: SYSTEM.INI [3dfx] font_used: x"},
        {hud_keys_ini_error("line 3: bad key"), "hud: KEYS.INI: line 3: bad key"},
        {hud_keys_ini_not_utf8(), "hud: KEYS.INI is not UTF-8"},
        {function_absent_error("NoSuchFunction"), "function NoSuchFunction absent from VREL386.DEF"},
        {world_triple_error(3, WorldTriple::FogRgb), "world 3: world_fogrgb requires three RGB bytes"},
        {world_triple_error(3, WorldTriple::Wave), "world 3: world_wave requires three parameters"},
        {world_triple_error(4294967295u, WorldTriple::SunImgRgb), "world 4294967295: world_sunimgrgb requires three RGB bytes"},
        {invalid_map_path_error(12, "MAPS\\\xff.KVX"), "world 12: invalid map path MAPS\\\xff.KVX"},
        {install_folder_error("/x/y", "No such file or directory"), "/x/y: No such file or directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_TRUE(c.error.causes().empty());
    }
}

TEST(ExportMessages, InstallSearchNamesTheMissingFolder) {
    kelva_fixtures::TempDir tmp;
    auto r = install_candidates(tmp / "absent");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), (tmp / "absent").string() +
                                       ": No such file or directory; provide --install PATH pointing to your "
                                       "Saltmere installation");
}

TEST(FailureContext, BuiltOnlyOnFailure) {
    int built = 0;
    auto text = [&] {
        ++built;
        return "world 3 combat attacks";
    };
    Result<int> ok = with_context(Result<int>(5), text);
    EXPECT_EQ(*ok, 5);
    EXPECT_EQ(built, 0);
    Result<int> inner = with_context(Result<int>(Error("inner").context("middle")), text);
    EXPECT_EQ(inner.error().chained(), "world 3 combat attacks: middle: inner");
    EXPECT_EQ(built, 1);
    // A game-file failure keeps its own text, and its wrapped error below it.
    olvex::OlvexResult<int> game = olvex::OlvexError::gltf("bad accessor");
    auto wrapped = with_context(std::move(game), [] { return "actor model GUARD texture set " + optional_number_text(2) + ": GLB export"; });
    EXPECT_EQ(wrapped.error().chained(), "actor model GUARD texture set Some(2): GLB export: GLTF error: bad accessor: bad accessor");
    kelva_base::Status st = with_context(kelva_base::Status(), [] { return "unused"; });
    EXPECT_TRUE(st.ok());
}

TEST(FailureContext, ValueForms) {
    EXPECT_EQ("TEXQVB." + bank_text(7), "TEXQVB.007");
    EXPECT_EQ(bank_text(123), "123");
    EXPECT_EQ(bank_text(1234), "1234");
    EXPECT_EQ(quoted_text("a\"b\\c\td"), "\"a\\\"b\\\\c\\td\"");
    EXPECT_EQ("hud: WORLD.INI [world] world_compass = " + quoted_text("1\"2"), "hud: WORLD.INI [world] world_compass = \"1\\\"2\"");
    EXPECT_EQ(optional_number_text(std::nullopt), "None");
    EXPECT_EQ(optional_number_text(2), "Some(2)");
    EXPECT_EQ(json_text(std::nullopt), "null");
    EXPECT_EQ(json_text(kelva_base::json::Value(std::string("GUARD"))), "\"GUARD\"");
    EXPECT_EQ(path_text(std::filesystem::path("maps/\xff.pvo")), "maps/\xEF\xBF\xBD.pvo");
}

TEST(NearestColour, WindowWeightsAndTies) {
    using kelva_assets::console::ColourCandidate;
    using kelva_assets::console::nearest_colour_fold;
    const std::array<std::int32_t, 3> w = {19661, 38666, 7209};
    const std::array<std::int32_t, 3> target = {100, 100, 100};
    const ColourCandidate nine_below{1, {91, 100, 100}}, nine_above{2, {109, 100, 100}}, eight_below{3, {92, 100, 100}};
    EXPECT_EQ(nearest_colour_fold(std::nullopt, std::span(&nine_below, 1), target, w), std::nullopt);
    auto above = nearest_colour_fold(std::nullopt, std::span(&nine_above, 1), target, w);
    ASSERT_TRUE(above);
    EXPECT_EQ(above->distance, 9u * 19661u);
    // A smaller distance wins; an equal one with a larger index wins too.
    const ColourCandidate list[] = {nine_above, eight_below, {4, {100, 100, 100}}, {0, {100, 100, 100}}, {5, {100, 100, 100}}};
    auto best = nearest_colour_fold(std::nullopt, list, target, w);
    EXPECT_EQ(*best, (kelva_assets::console::NearestColour{5, 0}));
    // Opposite signs cancel before the magnitude is taken.
    const ColourCandidate mixed{7, {101, 99, 100}};
    EXPECT_EQ(nearest_colour_fold(std::nullopt, std::span(&mixed, 1), target, w)->distance, 38666u - 19661u);
    // The sum wraps in 32 bits.
    const std::array<std::int32_t, 3> big = {0x40000000, 0, 0};
    const ColourCandidate two{1, {98, 100, 100}};
    EXPECT_EQ(nearest_colour_fold(std::nullopt, std::span(&two, 1), target, big)->distance, 0x80000000u);
}
