// labels: world
#include "assets/script/load_failure.hpp"

#include <gtest/gtest.h>

TEST(ScriptCacheFailure, NamesTheCachedFileWithTheReadersErrorAsCause) {
    const std::string broken = "{\n  \"world\": 3,\n  \"actors\": [1, 2,]\n}\n";
    auto read = kelva_base::json::parse(broken);
    ASSERT_FALSE(read.ok());
    const kelva_base::Error e = kelva_assets::script::script_cache_failure({"cache", "W.scripts", ""}, read.error());
    EXPECT_EQ(e.message(), "script cache cache://W.scripts; re-export the world");
    ASSERT_EQ(e.causes().size(), 1u);
    EXPECT_EQ(e.causes()[0], read.error().text());
    EXPECT_NE(e.causes()[0].find("at line 3 column"), std::string::npos) << e.causes()[0];
    EXPECT_EQ(e.position()->line, 3u);
}
