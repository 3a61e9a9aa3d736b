// labels: ini
#include "formats/import/menu_ini/item_ini.hpp"

#include <gtest/gtest.h>

#include "fixtures/item_ini_writer.hpp"

using namespace olvex::import::menu_ini;

namespace {

std::string error_of(const std::string& text) {
    const auto r = parse_item_ini(text);
    return r.ok() ? "<ok>" : r.error().message();
}

ItemIni parse_ok(const std::string& text) {
    auto r = parse_item_ini(text);
    EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message());
    return r.ok() ? std::move(r).value() : ItemIni{};
}

}  // namespace

TEST(ItemIni, SampleFile) {
    const ItemIni ini = parse_ok(kelva_fixtures::item_ini_sample().text());
    EXPECT_EQ(ini.bitmap_file, "INVENT.GXA");
    EXPECT_EQ(ini.start_item_list, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(ini.torch_time, 600);
    EXPECT_FALSE(ini.additional_length);
    ASSERT_EQ(ini.items.size(), 3u);
    const ItemDefinition& sword = ini.items.at(2);
    EXPECT_EQ(sword.type, ItemTypeCode{kItemTypeWeapon});
    EXPECT_EQ(sword.hide, false);
    EXPECT_EQ(sword.hand_object_file, "SWORD.3D");
    EXPECT_EQ(ini.items.at(7).name, "Key, brass");
    EXPECT_EQ(ini.items.at(7).add_item_list, (std::vector<std::uint32_t>{1, 2}));
}

TEST(ItemIni, KeyShapesAndValues) {
    EXPECT_EQ(parse_ok("[items]\n"), ItemIni{});
    // Upper and lower case name one key: the first line wins.
    EXPECT_EQ(parse_ok("[items]\nTYPE[3]=1\ntype[3]=2\n").items.at(3).type, ItemTypeCode{1});
    EXPECT_EQ(parse_ok("[items]\ntype[+3]=1\n").items.count(3), 1u);
    // Keys that are not item keys, or spaced from the bracket, are no item settings.
    const ItemIni ignored = parse_ok("[items]\ntorch_time[2]=x\nfoo[2]=x\ntype [2]=x\ntorch_time=5\n");
    EXPECT_TRUE(ignored.items.empty());
    EXPECT_EQ(ignored.torch_time, 5);
    // An empty type still creates the item.
    const ItemIni empty = parse_ok("[items]\ntype[5]=\n");
    ASSERT_EQ(empty.items.count(5), 1u);
    EXPECT_FALSE(empty.items.at(5).type);
    EXPECT_EQ(parse_ok("[items]\ntype[5]=7\n").items.at(5).type->other(), 7);
    EXPECT_EQ(parse_ok("[items]\ntype[5]=-1\n").items.at(5).type->other(), -1);
    EXPECT_TRUE(parse_ok("[items]\ntype[5]=3\n").items.at(5).type->recognised());
    EXPECT_EQ(parse_ok("[items]\nadd_item_list[5]=1, 2 ,3\n").items.at(5).add_item_list,
              (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(parse_ok("[items]\nhide[5]=YES\n").items.at(5).hide, true);
    // Numbers need not be contiguous; other sections are ignored.
    const ItemIni sparse = parse_ok("[other]\ntype=x\n[items]\nname[4294967295]=Last\nname[0]=First\n[more]\n");
    ASSERT_EQ(sparse.items.size(), 2u);
    EXPECT_EQ(sparse.items.begin()->first, 0u);
    EXPECT_EQ(sparse.items.rbegin()->first, 4294967295u);
    EXPECT_TRUE(is_item_key("drop_use_item_list"));
    EXPECT_FALSE(is_item_key("Type"));
}

TEST(ItemIni, Failures) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"", "ITEM.INI: missing [items]"},
        {"[item]\n", "ITEM.INI: missing [items]"},
        {"x\n", "ITEM.INI line 1: invalid INI record"},
        {"[items]\ntype[03]=1\n\ntype[3]=2\n", "ITEM.INI [items] type[3], line 4: duplicate numeric item index"},
        {"[items]\ntype[-3]=1\n", "ITEM.INI [items] type[-3], line 2: invalid item index"},
        {"[items]\ntype[]=1\n", "ITEM.INI [items] type[], line 2: invalid item index"},
        {"[items]\ntype[+]=1\n", "ITEM.INI [items] type[+], line 2: invalid item index"},
        {"[items]\ntype[3x]=1\n", "ITEM.INI [items] type[3x], line 2: invalid item index"},
        {"[items]\ntype[4294967296]=1\n", "ITEM.INI [items] type[4294967296], line 2: invalid item index"},
        {"[items]\ntype[3=1\n", "ITEM.INI [items] type[3, line 2: invalid item index"},
        {"[items]\ntype=1\n", "ITEM.INI [items] type, line 2: missing item index"},
        {"[items]\ntype[5]=x\n", "ITEM.INI [items, item 5] type, line 2: expected a signed 32-bit type code, got \"x\""},
        {"[items]\nadd_item_list[5]=1,,2\n",
         "ITEM.INI [items, item 5] add_item_list, line 2: expected comma-separated unsigned 32-bit integers, got "
         "\"1,,2\""},
        {"[items]\nadd_item_list[5]=1,2,\n",
         "ITEM.INI [items, item 5] add_item_list, line 2: expected comma-separated unsigned 32-bit integers, got "
         "\"1,2,\""},
        {"[items]\nhide[5]=2\n",
         "ITEM.INI [items, item 5] hide, line 2: expected 0/1, no/yes, off/on, or false/true, got \"2\""},
        {"[items]\nstart_item_select=-1\n",
         "ITEM.INI [items] start_item_select, line 2: expected an unsigned 32-bit integer, got \"-1\""},
        // Key shapes are checked before values; the lowest item with a bad value
        // is reported, and within an item the first field of the list.
        {"[items]\ntotal[1]=x\nzzz=1\ntype=1\n", "ITEM.INI [items] type, line 4: missing item index"},
        {"[items]\ntotal[9]=x\ntotal[2]=y\n",
         "ITEM.INI [items, item 2] total, line 3: expected a signed 32-bit integer, got \"y\""},
        {"[items]\nbitmap[2]=x\nflags[2]=y\n",
         "ITEM.INI [items, item 2] flags, line 3: expected an unsigned 32-bit integer, got \"y\""},
        // Inventory-wide keys are typed last.
        {"[items]\ntorch_time=x\ntotal[1]=y\n",
         "ITEM.INI [items, item 1] total, line 3: expected a signed 32-bit integer, got \"y\""},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}
