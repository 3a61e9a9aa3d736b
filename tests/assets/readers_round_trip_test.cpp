// labels: readers
// Random fully populated records of every cache document kind: written, read
// back equal, written again to the same bytes (so every float keeps its bits,
// negative zero and subnormals included), and read equal from the array form.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/environment/records.hpp"
#include "assets/hud/hud_document.hpp"
#include "assets/menu/book.hpp"
#include "assets/preferences/hud_preferences.hpp"
#include "fixtures/json_array_form.hpp"
#include "fixtures/random_records.hpp"

namespace {

namespace json = kelva_base::json;
using kelva_fixtures::RecordRandom;

constexpr int kRounds = 40;

template <class T>
void round_trip(const T& record, int round) {
    const std::string written = json::to_compact(record);
    auto back = json::read_document<T>(written);
    ASSERT_TRUE(back) << back.error().text() << "\nround " << round << "\n" << written.substr(0, 400);
    EXPECT_TRUE(*back == record) << "round " << round;
    EXPECT_EQ(json::to_compact(*back), written) << "round " << round;
    auto positional = json::read_document<T>(kelva_fixtures::array_form(record));
    ASSERT_TRUE(positional) << positional.error().text() << "\nround " << round;
    EXPECT_EQ(json::to_compact(*positional), written) << "round " << round;
}

template <class T, class Make>
void for_rounds(std::uint64_t seed, Make make) {
    RecordRandom r(seed);
    for (int round = 0; round < kRounds; ++round) round_trip<T>(make(r), round);
}

TEST(ReaderRoundTrip, HudDocument) {
    for_rounds<kelva_assets::hud::HudAsset>(1, kelva_fixtures::random_hud);
    RecordRandom r(11);
    const auto h = kelva_fixtures::random_hud(r);
    EXPECT_EQ(kelva_assets::hud::read_hud_document(kelva_assets::hud::hud_json(h)).value(), h);
}

TEST(ReaderRoundTrip, MenuBook) {
    for_rounds<kelva_assets::menu::MenuAsset>(2, kelva_fixtures::random_menu_book);
}

TEST(ReaderRoundTrip, EnvironmentAndEffectsAlone) {
    for_rounds<kelva_assets::environment::Environment>(3, kelva_fixtures::random_environment);
    for_rounds<kelva_assets::environment::Effects>(4, kelva_fixtures::random_effects);
    RecordRandom r(12);
    const auto e = kelva_fixtures::random_environment(r);
    EXPECT_EQ(kelva_assets::environment::read_environment(kelva_assets::environment::environment_json(e)).value(), e);
}

TEST(ReaderRoundTrip, ConsoleArtwork) {
    for_rounds<kelva_assets::console::ConsoleArtwork>(5, kelva_fixtures::random_console_artwork);
}

// Both local preference layouts: the compact form the documents carry and the
// pretty form the local files hold.
TEST(ReaderRoundTrip, PreferenceLayouts) {
    for_rounds<kelva_assets::preferences::MenuPreferences>(6, kelva_fixtures::random_menu_preferences);
    for_rounds<kelva_assets::preferences::HudPreferences>(7, kelva_fixtures::random_hud_preferences);
    RecordRandom r(8);
    for (int round = 0; round < kRounds; ++round) {
        const auto menu = kelva_fixtures::random_menu_preferences(r);
        const std::string pretty = json::to_pretty(menu);
        EXPECT_EQ(json::read_document<kelva_assets::preferences::MenuPreferences>(pretty).value(), menu);
        const auto hud = kelva_fixtures::random_hud_preferences(r);
        const std::string file = kelva_assets::preferences::hud_preferences_json(hud);
        EXPECT_EQ(kelva_assets::preferences::read_hud_preferences(file).value(), hud);
        EXPECT_EQ(kelva_assets::preferences::hud_preferences_json(
                      kelva_assets::preferences::read_hud_preferences(file).value()),
                  file);
    }
}

// Negative zero equals zero as a value, so the bytes decide.
TEST(ReaderRoundTrip, FloatsKeepTheirBits) {
    kelva_assets::environment::Environment e;
    e.clipping = {-0.0f, std::numeric_limits<float>::denorm_min()};
    e.model_lighting.ambient = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::min(), 0.0f};
    const std::string written = kelva_assets::environment::environment_json(e);
    const auto back = kelva_assets::environment::read_environment(written).value();
    EXPECT_TRUE(std::signbit(back.clipping[0]));
    EXPECT_EQ(back.clipping[1], std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(back.model_lighting.ambient[0], std::numeric_limits<float>::max());
    EXPECT_EQ(kelva_assets::environment::environment_json(back), written);
}

}  // namespace
