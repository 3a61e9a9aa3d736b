// labels: json
#include "session/absent.hpp"

#include <gtest/gtest.h>

namespace absent = kelva_session::absent;
using kelva_engine::Entity;

TEST(SessionAbsent, MessagesFromTheirTemplates) {
    const std::pair<std::string, std::string> cases[] = {
        {absent::asset_storage("HUD image"), "session load HUD image: asset storage absent"},
        {absent::sample_source("door_creak"), "session load sample door_creak: installed source absent"},
        {absent::dialogue_source({1, 2, 3, 4}), "session load dialogue [1, 2, 3, 4]: installed source absent"},
        {absent::dialogue_source({0, 255, 10, 7}), "session load dialogue [0, 255, 10, 7]: installed source absent"},
        {absent::cd_transport(Entity(5, 1)), "session CD player 5v1: transport absent"},
        {absent::cd_transport_asset(Entity(12, 3)), "session CD player 12v3: transport asset absent"},
        {absent::cd_playback_settings(Entity::PLACEHOLDER), "session CD player PLACEHOLDER: playback settings absent"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(SessionAbsent, RequireKeepsTheValueAndBuildsMessagesOnlyWhenMissing) {
    int built = 0;
    auto message = [&] {
        ++built;
        return absent::cd_transport(Entity(5, 1));
    };
    auto found = absent::require(std::optional<std::string>("deck"), message);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, "deck");
    EXPECT_EQ(built, 0);

    auto missing = absent::require(std::optional<std::string>(), message);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().chained(), "session CD player 5v1: transport absent");
    EXPECT_EQ(built, 1);

    int slot = 7;
    auto pointer = absent::require(&slot, "value absent");
    ASSERT_TRUE(pointer);
    EXPECT_EQ(*pointer, &slot);
    auto null = absent::require(static_cast<int*>(nullptr), "value absent");
    ASSERT_FALSE(null);
    EXPECT_EQ(null.error().chained(), "value absent");
}
