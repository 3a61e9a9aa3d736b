// labels: engine
#include "engine/assets/sources.hpp"

#include <gtest/gtest.h>

using namespace kelva_engine::assets;

TEST(AssetPaths, ParseAndDisplay) {
    auto p = parse_asset_path("cache://worlds/W.scripts#main");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(*p, (AssetPath{"cache", "worlds/W.scripts", "main"}));
    EXPECT_EQ(p->display(), "cache://worlds/W.scripts#main");
    EXPECT_EQ(parse_asset_path("cache://W.scripts")->display(), "cache://W.scripts");
    EXPECT_EQ(parse_asset_path("W.scripts").error().message(), "asset path \"W.scripts\" names no source");
    EXPECT_FALSE(parse_asset_path("://W").ok());
}

TEST(AssetPaths, ConfinedToTheirRoot) {
    AssetSources sources;
    sources.roots["cache"] = "/tmp/kelva-cache";
    EXPECT_EQ(resolve(sources, {"cache", "a/W.scripts", ""})->string(), "/tmp/kelva-cache/a/W.scripts");
    struct Case { const char* path; const char* why; };
    const Case refused[] = {
        {"", "is empty"},
        {"../W.scripts", "leaves its root"},
        {"a/../../W", "leaves its root"},
        {"./W", "leaves its root"},
        {"/etc/passwd", "has an empty part or leaves its root"},
        {"a//b", "has an empty part or leaves its root"},
        {"a/", "has an empty part or leaves its root"},
        {"C:W", "holds a separator, drive or scheme character"},
        {"http://x", "holds a separator, drive or scheme character"},
    };
    for (const auto& c : refused) {
        auto r = resolve(sources, {"cache", c.path, ""});
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.error().message(), std::string("asset path \"") + c.path + "\" " + c.why);
    }
    // Backslashes are refused and shown escaped.
    EXPECT_EQ(resolve(sources, {"cache", "a\\..\\b", ""}).error().message(),
              "asset path \"a\\\\..\\\\b\" holds a separator, drive or scheme character");
    EXPECT_EQ(resolve(sources, {"music", "a", ""}).error().message(), "asset source \"music\" is not registered");
}
