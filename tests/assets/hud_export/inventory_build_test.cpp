// labels: artwork assets
// Inventory items, their pictures and the examine models built from the item
// settings, the model archive and the texture banks.
#include "assets/hud_export/inventory.hpp"

#include <gtest/gtest.h>

#include "fixtures/artwork_install.hpp"
#include "fixtures/hud_install.hpp"
#include "fixtures/item_ini_writer.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/rob_writer.hpp"

namespace {

using namespace kelva_fixtures;
namespace hx = kelva_assets::hud_export;
namespace hud = kelva_assets::hud;
namespace mi = olvex::import::menu_ini;

mi::ItemIni items_of(const SectionedIni& ini) {
    auto parsed = mi::parse_item_ini(ini.text());
    EXPECT_TRUE(parsed.ok());
    return *parsed;
}

olvex::import::rob::RobArchive archive_of(const ByteVec& bytes) {
    auto parsed = olvex::import::rob::parse_rob(bytes);
    EXPECT_TRUE(parsed.ok());
    return *parsed;
}

const std::vector<hud::Size> kItemSizes = {{4, 3}, {5, 3}, {6, 3}};
const std::vector<hud::Size> kSelectedSizes = {{7, 7}, {8, 8}};

kelva_base::Result<hx::Inventory> inventory(const SectionedIni& ini) {
    return hx::build_inventory(items_of(ini), "ITEM.INI", {"INVENT.GXA", kItemSizes, kSelectedSizes},
                               archive_of(inventory_rob()), 256);
}

std::string failure(const SectionedIni& ini) {
    auto r = inventory(ini);
    return r ? "ok" : r.error().message();
}

SectionedIni one_item(const std::string& key, const std::string& value) {
    SectionedIni ini;
    set_item(ini, 4, "bitmap", "1");
    set_item(ini, 4, key, value);
    return ini;
}

}  // namespace

TEST(HudInventoryBuild, ItemsAndPictures) {
    auto built = inventory(hud_item_ini());
    ASSERT_TRUE(built.ok()) << built.error().message();
    ASSERT_EQ(built->inventory.size(), 3u);
    // The hidden item is in the inventory but has no picture.
    EXPECT_TRUE(built->inventory.at(2).hidden);
    ASSERT_EQ(built->items.size(), 2u);
    EXPECT_EQ(built->items[0].id, 1);
    EXPECT_EQ(built->items[1].id, 3);
    // Bitmap 2 is the item sheet's last frame; the selected sheet stops short of it.
    EXPECT_EQ(built->items[1].size, (hud::Size{6, 3}));
    EXPECT_EQ(built->items[1].selected_size, std::nullopt);
    EXPECT_EQ(built->items[0].selected_size, (hud::Size{7, 7}));

    const auto& sword = built->inventory.at(1);
    EXPECT_TRUE(sword.weapon);
    EXPECT_EQ(sword.item_type, 1u);
    EXPECT_EQ(sword.hand_model, hud::ItemModel{std::string("SWORD")});
    EXPECT_EQ(sword.inventory_model, hud::ItemModel{std::string("KEY")});
    // Scale 256 leaves x and z as they are: x from -2.5 (to -2) to 3.5 (to 4), z from -1 to 1.
    EXPECT_EQ(sword.inventory_extents, (std::array<std::int32_t, 3>{6, 3, 2}));
    EXPECT_EQ(built->inventory.at(2).hand_model, hud::ItemModel{hud::Absent{}});
    EXPECT_EQ(built->inventory.at(2).inventory_extents, std::nullopt);
    EXPECT_EQ(built->inventory.at(3).item_type, 7u);
    EXPECT_EQ(built->inventory.at(3).drop_use_items, (std::vector<std::uint16_t>{1, 2}));
}

TEST(HudInventoryBuild, Failures) {
    SectionedIni far;
    set_item(far, 70000, "hide", "1");
    SectionedIni no_bitmap;
    set_item(no_bitmap, 4, "name", "x");
    const std::vector<std::pair<SectionedIni, std::string>> cases = {
        {far, "hud: ITEM.INI item ID exceeds u16"},
        {one_item("player_total", "-1"), "hud: ITEM.INI player_total[4] must be nonnegative"},
        {one_item("total", "-1"), "hud: ITEM.INI total[4] must be nonnegative"},
        {one_item("player_max", "-5"), "hud: ITEM.INI player_max[4] must be nonnegative"},
        {one_item("required_item_list", "1,65536"), "hud: ITEM.INI required_item_list[4]: item 65536 exceeds u16"},
        {one_item("drop_add_item_list", "70000"), "hud: ITEM.INI drop_add_item_list[4]: item 70000 exceeds u16"},
        {one_item("add_item_list", "65535,65536"), "hud: ITEM.INI add_item_list[4]: item 65536 exceeds u16"},
        {one_item("remove_drop_item_list", "99999"), "hud: ITEM.INI remove_drop_item_list[4]: item 99999 exceeds u16"},
        {one_item("drop_use_item_list", "65536"), "hud: ITEM.INI drop_use_item_list[4]: item 65536 exceeds u16"},
        {one_item("type", "-2"), "hud: ITEM.INI type[4] = -2 is negative"},
        {one_item("bitmap", "3"), "hud: ITEM.INI bitmap[4] = 3 is not in INVENT.GXA"},
        {no_bitmap, "hud: ITEM.INI bitmap[4] missing"},
        {one_item("inventory_object_file", "lamp.3dc"), "hud: ITEM.INI inventory_object_file[4]"},
        {one_item("hide", "1"), "ok"},
        {one_item("bitmap", "2"), "ok"},
        {one_item("type", "0"), "ok"},
    };
    for (const auto& [ini, message] : cases) EXPECT_EQ(failure(ini), message) << ini.text();

    // A negative list is checked before the type; a list after the type after it.
    auto both = one_item("add_item_list", "70000");
    set_item(both, 4, "type", "-1");
    EXPECT_EQ(failure(both), "hud: ITEM.INI add_item_list[4]: item 70000 exceeds u16");
    auto later = one_item("drop_use_item_list", "70000");
    set_item(later, 4, "type", "-1");
    EXPECT_EQ(failure(later), "hud: ITEM.INI type[4] = -1 is negative");

    auto missing = inventory(one_item("inventory_object_file", "lamp.3dc"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().causes(), (std::vector<std::string>{"model LAMP absent from INVENTRY.ROB"}));
}

namespace {

kelva_base::Result<kelva_assets::examine::ExamineArtwork> examine(const SectionedIni& ini, const ByteVec& rob,
                                                                  const MemorySource& source) {
    return hx::build_examine_models(items_of(ini), archive_of(rob), source);
}

MemorySource banks() {
    MemorySource source;
    source.add("fxart/TEXQVB.007", [] { auto b = texture_bank(2, 4, 4); return std::string(b.begin(), b.end()); }());
    source.add("FXART/texqvb.302", [] { auto b = texture_bank(3, 2, 2); return std::string(b.begin(), b.end()); }());
    return source;
}

// A one-face model named `name` textured from (bank, image), with its corners.
ByteVec rob_with(const std::string& name, std::uint32_t texture, std::vector<CornerFields> corners) {
    SimpleModel m;
    m.vertices = {{0, 0, 0}, {256, 0, 0}, {0, 256, 0}};
    m.faces = {FaceFields{1, texture, std::move(corners)}};
    m.face_normals = {{0, 0, 256}};
    RobFields rob;
    rob.segments = {RobSegmentFields{name, 0, write_simple_model(m)}};
    return write_rob(rob);
}

}  // namespace

TEST(HudExamineModels, SharedModelAndTexturesOnce) {
    auto source = banks();
    auto ini = hud_item_ini({.extra_items = 3});
    auto art = examine(ini, inventory_rob(), source);
    ASSERT_TRUE(art.ok()) << art.error().message();
    ASSERT_EQ(art->models.size(), 1u);  // every item names KEY, in several spellings
    ASSERT_EQ(art->textures.size(), 2u);
    EXPECT_EQ(art->textures[0].width, 4);
    EXPECT_EQ(art->textures[0].indices.bytes, std::vector<std::uint8_t>(16, 2));
    EXPECT_EQ(art->textures[1].indices.bytes, std::vector<std::uint8_t>(4, 3));
    const auto& faces = art->models.at("KEY").faces;
    EXPECT_EQ(faces[0].texture, faces[3].texture);
    EXPECT_EQ(faces[2].texture, std::nullopt);
    EXPECT_EQ(faces[2].solid, 5);

    // Items without an inventory model give an empty document.
    SectionedIni none;
    set_item(none, 1, "name", "x");
    auto empty = examine(none, inventory_rob(), source);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->models.empty());
    EXPECT_TRUE(empty->textures.empty());
}

TEST(HudExamineModels, Failures) {
    SectionedIni ini;
    set_item(ini, 1, "inventory_object_file", "3dart\\BOX.3DC");
    const auto message = [&](const ByteVec& rob, const MemorySource& source) {
        auto r = examine(ini, rob, source);
        return r ? std::string("ok") : r.error().message();
    };
    const auto good = {CornerFields{0, 0, 0}, CornerFields{1, 0, 0}, CornerFields{2, 0, 0}};
    EXPECT_EQ(message(rob_with("BOX", textured_face_field(7, 1), good), banks()), "ok");
    EXPECT_EQ(message(rob_with("CRATE", textured_face_field(7, 1), good), banks()), "model BOX absent from INVENTRY.ROB");
    EXPECT_EQ(message(rob_with("BOX", textured_face_field(7, 2), good), banks()), "model BOX: TEXQVB.007 image 2 absent");
    EXPECT_EQ(message(rob_with("BOX", textured_face_field(8, 0), good), banks()), "hud: fxart/TEXQVB.008");
    EXPECT_EQ(message(rob_with("BOX", 0xFFF00100u, {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}), banks()),
              "model BOX: face 0 names a vertex outside the model");
    // Two corners pass every other step and fail the document check.
    EXPECT_EQ(message(rob_with("BOX", 0xFFF00100u, {{0, 0, 0}, {1, 0, 0}}), banks()), "examine: model BOX has an invalid face");
    MemorySource broken;
    const auto bank = texture_bank(2, 4, 4);
    broken.add("fxart/TEXQVB.007", std::string(bank.begin(), bank.begin() + 40));
    EXPECT_EQ(message(rob_with("BOX", textured_face_field(7, 1), good), broken), "TEXQVB.007");
}
