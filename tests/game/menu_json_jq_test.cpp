// labels: game tool
#include <gtest/gtest.h>

#include "fixtures/tools.hpp"
#include "game/preferences.hpp"

using namespace kelva_game::preferences;

TEST(FolderPreferenceStore, MenuJsonIsAcceptedByJq) {
    KELVA_REQUIRE_TOOL("jq");
    MenuPreferences record;
    record.values = {{603, 1}, {601, 20}, {504, 0}, {602, 7}, {505, 1}};
    for (std::size_t i = 0; i < record.bindings.size(); ++i) record.bindings[i] = std::uint8_t(i * 9);
    const auto result = kelva_fixtures::run_command({"jq", "-c", "."}, menu_preferences_json(record));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "{\"values\":{\"504\":0,\"505\":1,\"601\":20,\"602\":7,\"603\":1},\"bindings\":[0,9,18,27,36,45,54,63,72,"
              "81,90,99,108,117,126]}\n");
}
