// labels: scriptdoc
#include "assets/weapon_geometry/weapons.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/item_ini_writer.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/rob_writer.hpp"
#include "formats/import/ini_text.hpp"

namespace wg = kelva_assets::weapon_geometry;
namespace fx = kelva_fixtures;

namespace {

std::string archive(std::uint32_t sword_length) {
    auto rob = fx::write_rob({.segments = {{.name = "HILT", .data = fx::ByteVec(8)}, {.name = "SWORD", .data = fx::ByteVec(8)}}});
    const std::string text(rob.begin(), rob.end());
    const std::size_t header = text.find("SWORD") - 4;
    for (int i = 0; i < 4; ++i) rob[header + 32 + i] = static_cast<std::uint8_t>(sword_length >> (8 * i));
    return std::string(rob.begin(), rob.end());
}

fx::MemorySource install(const fx::SectionedIni& items, const std::string& world_map) {
    fx::MemorySource s;
    s.add("ITEM.INI", items.text());
    s.add("WORLD.INI", "[worlds]\nworld_map[3]=" + world_map + "\nworld_palette[3]=X.COL\n");
    s.add("fxart/ISLAND.ROB", archive(250));
    return s;
}

olvex::import::menu_ini::SystemIni settings() {
    olvex::import::menu_ini::SystemIni s;
    s.system.item_ini = "ITEM.INI";
    return s;
}

template <class R>
std::string chain(const R& r) {
    return r.ok() ? "<ok>" : r.error().chained();
}

}  // namespace

TEST(WeaponGeometry, ArchivePaths) {
    struct Case {
        const char* map;
        const char* result;
    };
    const Case cases[] = {
        {"maps\\ISLAND.KVX", "fxart/ISLAND.ROB"},
        {"maps/island", "fxart/island.ROB"},
        {"a.b.kvx", "fxart/a.b.ROB"},
        {"maps/", "weapon geometry: world map filename absent"},
        {"maps/..", "weapon geometry: world map filename absent"},
    };
    for (const auto& c : cases) {
        fx::MemorySource s;
        s.add("WORLD.INI", std::string("[worlds]\nworld_map[3]=") + c.map + "\nworld_palette[3]=X.COL\n");
        auto path = wg::weapon_archive_path(s, 3);
        EXPECT_EQ(path.ok() ? *path : path.error().message(), c.result) << c.map;
    }
    fx::MemorySource s;
    s.add("WORLD.INI", "[worlds]\nworld_map[3]=x.kvx\nworld_palette[3]=X.COL\n");
    EXPECT_EQ(chain(wg::weapon_archive_path(s, 4)), "world 4: WORLD.INI map absent for weapon geometry");
}

TEST(WeaponGeometry, WeaponsFromItemsAndArchive) {
    auto items = fx::item_ini_sample();  // item 2 is a sword: SWORD.3D and HILT.3D
    fx::set_item(items, 5, "type", "1");
    fx::set_item(items, 5, "hand_object_file", "3dart\\sword.3d");
    fx::set_item(items, 5, "hilt_object_file", "HILT");
    auto weapons = wg::export_weapons(install(items, "maps\\ISLAND.KVX"), settings(), 3, nullptr);
    ASSERT_TRUE(weapons.ok()) << weapons.error().chained();
    ASSERT_EQ(weapons->size(), 2u);
    EXPECT_EQ(weapons->at(2), (kelva_assets::script::combat::Weapon{"SWORD", "HILT", 250}));
    EXPECT_EQ(weapons->at(5).length, 250);  // the same hand model, the same length

    // No weapon items: neither WORLD.INI nor the archive is read.
    auto plain = fx::item_ini_sample();
    fx::set_item(plain, 2, "type", "0");
    fx::MemorySource only_items;
    only_items.add("ITEM.INI", plain.text());
    EXPECT_TRUE(wg::export_weapons(only_items, settings(), 9, nullptr)->empty());
    EXPECT_EQ(chain(wg::export_weapons(only_items, {}, 9, nullptr)), "weapon geometry: SYSTEM.INI [system] item_ini absent");

    struct Case {
        const char* name;
        void (*change)(fx::SectionedIni&);
        const char* error;
    };
    const Case cases[] = {
        {"hilt absent from archive", [](fx::SectionedIni& i) { fx::set_item(i, 2, "hilt_object_file", "POMMEL.3D"); },
         "world 3 weapon geometry: fxart/ISLAND.ROB: item 2: hilt_object_file POMMEL.3D: ROB model POMMEL absent"},
        {"hand key absent", [](fx::SectionedIni& i) { i.remove("items", "hand_object_file[2]"); },
         "world 3 weapon geometry: fxart/ISLAND.ROB: item 2: hand_object_file absent"},
        {"item above u16", [](fx::SectionedIni& i) {
             fx::set_item(i, 70000, "type", "1");
             fx::set_item(i, 70000, "hand_object_file", "SWORD.3D");
             fx::set_item(i, 70000, "hilt_object_file", "HILT.3D");
         },
         "world 3 weapon geometry: fxart/ISLAND.ROB: item 70000: ID outside u16 range"},
    };
    for (const auto& c : cases) {
        auto changed = fx::item_ini_sample();
        c.change(changed);
        EXPECT_EQ(chain(wg::export_weapons(install(changed, "maps\\ISLAND.KVX"), settings(), 3, nullptr)), c.error) << c.name;
    }
}

TEST(WeaponGeometry, RegistryLookups) {
    const auto items = fx::item_ini_sample();
    const auto source = install(items, "maps\\ISLAND.KVX");
    const std::string bytes = archive(77);
    // The registry keeps the game's own spelling: back slashes, lower case.
    const wg::RegistryLookup registry = [&](std::string_view path) {
        wg::ArchiveLookup out;
        if (olvex::import::ini_text::equals_ascii_nocase(path, "fxart/island.rob")) {
            out.state = wg::ArchiveLookup::State::Bytes;
            out.bytes.assign(bytes.begin(), bytes.end());
        }
        return out;
    };
    auto weapons = wg::export_weapons(source, settings(), 3, &registry);
    ASSERT_TRUE(weapons.ok()) << weapons.error().chained();
    EXPECT_EQ(weapons->at(2).length, 77);
    const wg::RegistryLookup empty = [](std::string_view) { return wg::ArchiveLookup{}; };
    EXPECT_EQ(chain(wg::export_weapons(source, settings(), 3, &empty)),
              "world 3 weapon geometry: archive fxart/ISLAND.ROB absent from registry");
    const wg::RegistryLookup unloaded = [](std::string_view) {
        return wg::ArchiveLookup{wg::ArchiveLookup::State::NoBytes, {}};
    };
    EXPECT_EQ(chain(wg::export_weapons(source, settings(), 3, &unloaded)),
              "world 3 weapon geometry: archive fxart/ISLAND.ROB bytes absent");
}
