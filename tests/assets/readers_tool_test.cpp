// labels: readers tool
// Identities equal the outside BLAKE3 tool's digest of the written text, and
// the float-free documents are exactly python's compact dump of their parse.
#include <gtest/gtest.h>

#include "assets/environment/records.hpp"
#include "assets/hud/hud_document.hpp"
#include "fixtures/random_records.hpp"
#include "fixtures/tools.hpp"

namespace {

namespace fx = kelva_fixtures;
namespace json = kelva_base::json;

std::string b3sum(const std::string& text) {
    const auto r = fx::run_command({"b3sum", "--no-names"}, text);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out.substr(0, 64);
}

void expect_python_agrees(const std::string& ours) {
    const auto r = fx::python_compact_dump(ours);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ours);
}

TEST(ReadersTool, IdentitiesEqualB3sum) {
    KELVA_REQUIRE_TOOL("b3sum");
    fx::RecordRandom r(31);
    for (int round = 0; round < 5; ++round) {
        const auto hud = fx::random_hud(r);
        EXPECT_EQ(kelva_assets::hud::hud_identity(hud), b3sum(kelva_assets::hud::hud_json(hud)));
        const auto environment = fx::random_environment(r);
        const std::string text = kelva_assets::environment::environment_json(environment);
        EXPECT_EQ(kelva_assets::environment::environment_identity_hex(environment), b3sum(text));
        EXPECT_EQ(kelva_base::to_hex(kelva_assets::environment::environment_identity(environment)), b3sum(text));
        const auto effects = fx::random_effects(r);
        EXPECT_EQ(kelva_assets::environment::effects_identity(effects),
                  b3sum(kelva_assets::environment::effects_json(effects)));
    }
}

TEST(ReadersTool, FloatFreeDocumentsEqualPythonDump) {
    KELVA_REQUIRE_TOOL("python3");
    fx::RecordRandom r(32);
    for (int round = 0; round < 5; ++round) {
        expect_python_agrees(kelva_assets::hud::hud_json(fx::random_hud(r)));
        expect_python_agrees(kelva_assets::environment::effects_json(fx::random_effects(r)));
        expect_python_agrees(json::to_compact(fx::random_console_artwork(r)));
        expect_python_agrees(json::to_compact(fx::random_menu_preferences(r)));
        expect_python_agrees(json::to_compact(fx::random_hud_preferences(r)));
    }
}

}  // namespace
