// labels: engine
#include "engine/app/app.hpp"
#include "engine/assets/changes.hpp"
#include "engine/assets/mesh.hpp"
#include "engine/assets/store.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kelva_engine::assets;

TEST(AssetStore, LastHandleDroppedGivesUnusedThenRemoved) {
    Assets<int> store;
    auto a = store.add(1);
    auto copy = a;
    a = {};
    store.track_drops();
    EXPECT_TRUE(store.contains(copy.id())) << "another handle still holds it";
    AssetId id = copy.id();
    copy = {};
    store.track_drops();
    EXPECT_FALSE(store.contains(id));
    EXPECT_EQ(store.take_events(), (std::vector<AssetEvent>{{AssetEventKind::Added, id},
                                                            {AssetEventKind::Unused, id},
                                                            {AssetEventKind::Removed, id}}));
}

TEST(AssetStore, MutableAccessMarksModifiedAndUnknownIdsGiveNothing) {
    Assets<int> store;
    auto a = store.add(1);
    store.take_events();
    *store.get_mut(a.id()) = 2;
    EXPECT_EQ(store.take_events(), (std::vector<AssetEvent>{{AssetEventKind::Modified, a.id()}}));
    EXPECT_EQ(store.get_mut(AssetId{99}), nullptr);
    EXPECT_FALSE(store.remove(AssetId{99}));
    EXPECT_TRUE(store.take_events().empty());
}

// Through an app: a frame with queued changes publishes one batch and records each changed asset;
// a frame without changes publishes nothing, so readers holding a cursor never see a batch twice.
TEST(AssetChangePublishing, BatchesOnlyInFramesWithChangesAndARecordPerAsset) {
    kelva_engine::App app;
    register_asset<int>(app);
    auto& world = app.world();
    uint64_t seen = 0;
    auto unread = [&] { return world.resource<AssetChanges<int>>().unread(seen); };

    app.update();
    EXPECT_EQ(unread(), nullptr) << "no changes: no batch, not even an empty one";
    EXPECT_EQ(world.resource<AssetChanges<int>>().batch, 0u);

    auto a = world.resource<Assets<int>>().add(1);
    auto b = world.resource<Assets<int>>().add(2);
    app.update();
    const auto* first = unread();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), 2u);
    EXPECT_EQ(unread(), nullptr) << "a batch is read once";
    const auto& record = world.resource<AssetChangeRecord<int>>();
    kelva_engine::Tick added_at = record.last_changed.at(a.id());
    EXPECT_TRUE(record.changed_since(a.id(), added_at - 1));
    EXPECT_FALSE(record.changed_since(a.id(), added_at));

    app.update();
    EXPECT_EQ(unread(), nullptr);

    *world.resource<Assets<int>>().get_mut(b.id()) = 3;
    app.update();
    const auto* second = unread();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, (std::vector<AssetEvent>{{AssetEventKind::Modified, b.id()}}));
    EXPECT_TRUE(record.changed_since(b.id(), added_at)) << "modified later than it was added";
    EXPECT_FALSE(record.changed_since(a.id(), added_at)) << "a was left alone";

    AssetId dropped = a.id();
    a = {};
    EXPECT_TRUE(world.resource<Assets<int>>().has_queued_changes()) << "a dropped handle alone queues a change";
    app.update();
    const auto* third = unread();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(*third, (std::vector<AssetEvent>{{AssetEventKind::Unused, dropped}, {AssetEventKind::Removed, dropped}}));
    EXPECT_FALSE(record.last_changed.count(dropped)) << "removed assets leave the record";
}

TEST(MeshAsset, AttributesComeOutWithTheirStorageAndInterleave) {
    Mesh mesh;
    EXPECT_TRUE(mesh.insert_attribute(attribute_position, {VertexFormat::Float32x3, std::vector<uint8_t>(24, 1)}).ok());
    EXPECT_TRUE(mesh.insert_attribute(attribute_uv_0, {VertexFormat::Float32x2, std::vector<uint8_t>(16, 2)}).ok());
    auto wrong = mesh.insert_attribute(attribute_normal, {VertexFormat::Float32x2, std::vector<uint8_t>(16)});
    EXPECT_FALSE(wrong.ok()) << "the declared format is enforced";
    auto layout = mesh.layout();
    EXPECT_EQ(layout.stride, 20u);
    EXPECT_EQ(layout.find(attribute_uv_0.id)->offset, 12u);
    auto bytes = mesh.interleaved();
    ASSERT_TRUE(bytes.ok());
    ASSERT_EQ(bytes->size(), 40u);
    EXPECT_EQ((*bytes)[12], 2);
    EXPECT_EQ((*bytes)[20], 1);

    auto taken = mesh.remove_attribute(attribute_uv_0.id);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->second.bytes.size(), 16u);
    EXPECT_FALSE(mesh.contains_attribute(attribute_uv_0.id));
    ASSERT_TRUE(mesh.insert_attribute(taken->first, std::move(taken->second)).ok());

    mesh.set_indices({0, 1, 0});
    auto indices = mesh.remove_indices();
    ASSERT_TRUE(indices);
    EXPECT_EQ(indices->size(), 3u);
    EXPECT_FALSE(mesh.indices());

    // Attributes of different lengths cannot interleave.
    EXPECT_TRUE(mesh.insert_attribute(attribute_color, {VertexFormat::Float32x4, std::vector<uint8_t>(16)}).ok());
    EXPECT_FALSE(mesh.interleaved().ok());
}

}  // namespace
