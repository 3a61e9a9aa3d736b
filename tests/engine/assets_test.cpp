// labels: engine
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
