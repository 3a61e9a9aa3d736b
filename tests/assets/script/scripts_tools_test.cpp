// labels: scriptdoc tool
#include <gtest/gtest.h>

#include <string>

#include "assets/script/scripts_document.hpp"
#include "fixtures/tools.hpp"

namespace script = kelva_assets::script;
namespace fx = kelva_fixtures;

TEST(ScriptsTools, IdentityAgreesWithB3sumAndJqReadsTheDocument) {
    const auto b3sum = fx::find_tool("b3sum");
    const auto jq = fx::find_tool("jq");
    if (!b3sum || !jq) GTEST_SKIP() << "b3sum or jq not installed";
    script::Scripts s;
    s.world = 2;
    s.texture_frames[1] = {{0, 3}};
    s.camera.glide.angles = {0.1f, -2.5f, 1e-7f};
    s.unsupported["A \"quoted\" name"] = "reason\n";
    s.content_id = *script::content_identity(s);
    auto sum = fx::run_command({b3sum->string(), "--no-names"}, script::identity_text(s));
    ASSERT_EQ(sum.status, 0) << sum.err;
    EXPECT_EQ(sum.out.substr(0, 64), s.content_id);
    auto parsed = fx::run_command({jq->string(), "-e", ".content_id, .camera.glide.angles[2]"}, script::scripts_text(s));
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out, "\"" + s.content_id + "\"\n1e-07\n");
}
