// labels: engine
#include "engine/assets/module.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/tools.hpp"

namespace {

using namespace kelva_engine::assets;

struct Text {
    std::string text;
};

kelva_base::Result<Text> read_text(std::string_view bytes, const AssetPath&) {
    if (bytes == "bad") return kelva_base::Error("not a text");
    if (bytes == "throw") throw std::runtime_error("worker broke");
    return Text{std::string(bytes)};
}

struct Harness {
    kelva_fixtures::TempDir root;
    kelva_engine::App app;
    std::vector<std::string> failures;

    Harness() {
        app.insert_resource(AssetSources{{{"cache", root.path().string()}}});
        app.add_module(AssetModule{});
        register_loadable_asset<Text>(app);
        register_asset_loader<Text>(app, "TextLoader", {"txt"}, &read_text);
        app.add_systems(kelva_engine::Update,
                        kelva_engine::system("failures", [this](kelva_engine::MessageReader<AssetLoadFailed<Text>> r) {
                            for (const auto& f : r.read()) failures.push_back(f.error);
                        }));
        app.finish();
    }
    const AssetServer& server() { return app.world().resource<AssetServer>(); }
    const Assets<Text>& store() { return *app.world().get_resource<Assets<Text>>(); }
    // Frames until the handle's load is over.
    LoadState settle(const Handle<Text>& h) {
        for (int i = 0; i < 1000; ++i) {
            app.update();
            auto s = server().load_state(h);
            if (!s || (s->state != LoadState::Loading)) return s ? s->state : LoadState::NotLoaded;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return LoadState::Loading;
    }
};

TEST(AssetLoading, OneLoadPerPathReloadAndTheLastDropRemoves) {
    Harness h;
    kelva_fixtures::write_file(h.root / "a.txt", "one");
    Handle<Text> a = h.server().load<Text>("cache://a.txt");
    EXPECT_EQ(h.server().load<Text>("cache://a.txt"), a);  // the same handle while one lives
    ASSERT_EQ(h.settle(a), LoadState::Loaded);
    EXPECT_EQ(h.store().get(a.id())->text, "one");

    kelva_fixtures::write_file(h.root / "a.txt", "two");
    EXPECT_TRUE(h.server().reload(*parse_asset_path("cache://a.txt")));
    ASSERT_EQ(h.settle(a), LoadState::Loaded);
    EXPECT_EQ(h.store().get(a.id())->text, "two");

    const AssetId old = a.id();
    a = {};
    h.app.update();
    EXPECT_FALSE(h.store().contains(old));
    EXPECT_FALSE(h.server().reload(*parse_asset_path("cache://a.txt")));
    // A new load gets the freed slot under a new generation: the old id names nothing.
    Handle<Text> again = h.server().load<Text>("cache://a.txt");
    EXPECT_EQ(again.id().index, old.index);
    EXPECT_NE(again.id().generation, old.generation);
    ASSERT_EQ(h.settle(again), LoadState::Loaded);
    EXPECT_FALSE(h.store().contains(old));
}

TEST(AssetLoading, FailuresNameThePathTheLoaderAndTheError) {
    Harness h;
    kelva_fixtures::write_file(h.root / "bad.txt", "bad");
    kelva_fixtures::write_file(h.root / "throw.txt", "throw");
    kelva_fixtures::write_file(h.root / "x.bin", "x");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cache://bad.txt", "failed to load cache://bad.txt with TextLoader: not a text"},
        {"cache://throw.txt", "failed to load cache://throw.txt with TextLoader: task failed: worker broke"},
        {"cache://none.txt", "failed to load cache://none.txt with TextLoader: file not found"},
        {"cache://x.bin", "failed to load cache://x.bin: no loader for the extension \"bin\""},
        {"cache://../a.txt", "failed to load cache://../a.txt: asset path \"../a.txt\" leaves its root"},
        {"other://a.txt", "failed to load other://a.txt: asset source \"other\" is not registered"},
        {"a.txt", "failed to load a.txt: asset path \"a.txt\" names no source"},
    };
    std::vector<Handle<Text>> handles;
    for (const auto& [path, failure] : cases) {
        handles.push_back(h.server().load<Text>(path));
        ASSERT_EQ(h.settle(handles.back()), LoadState::Failed) << path;
        EXPECT_EQ(h.server().load_state(handles.back())->failure, failure);
    }
    h.app.update();
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(c.second);
    EXPECT_EQ(h.failures, expected);
    EXPECT_EQ(h.store().size(), 0u);
}

TEST(AssetLoading, FixedHandlesNameNoLoadAndCompareByIdentity) {
    Harness h;
    kelva_fixtures::write_file(h.root / "a.txt", "one");
    const Handle<Text> loaded = h.server().load<Text>("cache://a.txt");
    const Handle<Text> fixed = Handle<Text>::fixed({1, 2});
    EXPECT_FALSE(h.server().load_state(Handle<Text>{}).has_value());
    EXPECT_FALSE(h.server().load_state(fixed).has_value());
    EXPECT_EQ(fixed, Handle<Text>::fixed({1, 2}));
    EXPECT_NE(fixed, Handle<Text>{});
    EXPECT_NE(loaded, Handle<Text>{});  // a slot handle never equals a fixed one
    EXPECT_EQ(Handle<Text>{}.uuid(), std::optional<AssetUuid>(AssetUuid{}));
    EXPECT_FALSE(loaded.uuid());
}

}  // namespace
