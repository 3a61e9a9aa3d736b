// labels: assets
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/animation/loader.hpp"
#include "assets/script/loader.hpp"

namespace {

using kelva_engine::assets::AssetPath;

const AssetPath scripts_path{"cache", "W.scripts", ""};
const AssetPath animations_path{"cache", "W.animations", ""};

std::string script_failure(const std::string& bytes) {
    auto r = kelva_assets::script::ScriptLoader::load(bytes, scripts_path);
    return r.ok() ? "<ok>" : r.error().chained();
}

std::string animation_failure(const std::string& bytes) {
    auto r = kelva_assets::animation::AnimationLoader::load(bytes, animations_path);
    return r.ok() ? "<ok>" : r.error().chained();
}

std::string scripts_text(std::uint32_t version) {
    kelva_assets::script::Scripts s;
    s.world = 3;
    s.version = version;
    return kelva_assets::script::scripts_text(s);
}

TEST(ScriptLoader, UnreadableFilesAskForANewExportWithTheReadersCause) {
    const std::string advice = "script cache cache://W.scripts; re-export the world: ";
    for (const std::string& bytes : {std::string(), scripts_text(30) + " x", std::string("{")}) {
        const std::string failure = script_failure(bytes);
        EXPECT_EQ(failure.rfind(advice, 0), 0u) << failure;
        EXPECT_GT(failure.size(), advice.size()) << "the reader's error follows";
    }
    // Whitespace after the document reads: what fails then is the document's own check.
    EXPECT_EQ(script_failure(scripts_text(31) + " \t\r\n"), "world 3: script schema 31 unsupported; re-export the world");
}

TEST(AnimationLoader, ReaderAndCheckErrorsPassUnchanged) {
    kelva_assets::animation::Animations doc;
    doc.version = 2;
    doc.world = 5;
    doc.metadata = kelva_base::json::parse("{}").value();
    EXPECT_EQ(animation_failure(kelva_assets::animation::animations_text(doc)), "world 5: missing animation actors");
    doc.metadata = kelva_base::json::parse(R"({"actors":[]})").value();
    auto loaded = kelva_assets::animation::AnimationLoader::load(kelva_assets::animation::animations_text(doc) + "\n",
                                                                 animations_path);
    ASSERT_TRUE(loaded.ok()) << loaded.error().chained();
    EXPECT_EQ(loaded->world, 5u);
    const auto empty = kelva_assets::animation::animations_from_bytes("");
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(animation_failure(""), empty.error().to_error().chained());
}

}  // namespace
