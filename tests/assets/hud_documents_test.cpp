// labels: artwork readers
// Reading the HUD document and its inventory items back: presence rules,
// both forms, the item model reference.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "assets/hud/hud_records.hpp"
#include "fixtures/json_array_form.hpp"

namespace {

namespace hud = kelva_assets::hud;
namespace json = kelva_base::json;

// The error message without its position, or "ok".
template <class T>
std::string message(std::string_view text) {
    auto r = json::read_document<T>(text);
    if (r) return "ok";
    return r.error().message();
}

// Each field of a record in the array form, so that a test can cut the array.
template <class T>
std::vector<std::string> elements(const T& v) {
    std::vector<std::string> out;
    std::apply([&](const auto&... f) { (out.push_back(kelva_fixtures::array_form(v.*(f.member))), ...); },
               json::Record<T>::fields);
    return out;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) out += (i ? "," : "") + parts[i];
    return out + "]";
}

// The object text without the named members.
template <class T>
std::string object_without(const T& v, std::initializer_list<std::string_view> dropped) {
    const auto parts = elements(v);
    std::string out = "{";
    std::size_t i = 0;
    bool first = true;
    std::apply(
        [&](const auto&... f) {
            ((std::find(dropped.begin(), dropped.end(), f.key) == dropped.end()
                  ? (out += (first ? "" : ","), first = false, out += "\"" + std::string(f.key) + "\":" + parts[i], 0)
                  : 0,
              ++i),
             ...);
        },
        json::Record<T>::fields);
    return out + "}";
}

hud::InventoryItem sample_item() {
    hud::InventoryItem item;
    item.weapon = true;
    item.count = 2;
    item.required_items = {4, 4};
    item.item_type = 1;
    item.use_script = "USE";
    item.drop_use_items = {9};
    item.hand_model = std::string("SWORD");
    item.inventory_model = hud::Absent{};
    item.description = "A blade";
    return item;
}

hud::HudAsset sample_hud() {
    hud::HudAsset h;
    h.labels = {{"a", "b"}};
    h.inventory = {{3, sample_item()}};
    h.items = {hud::HudItem{3, 1, 1, {8, 8}, hud::Size{9, 9}, std::string("Blade")}};
    h.selected = 3;
    h.torch_time = 400;
    h.island_map = hud::IslandMapArtwork{{320, 200}, {{5, 5}}};
    h.inventory_screen = {{{1, 2}, {3, 4}, {5, 6}}};
    return h;
}

TEST(HudDocument, DefaultedAndOptionalMembers) {
    const auto h = sample_hud();
    auto bare = json::read_document<hud::HudAsset>(object_without(h, {"selected", "torch_time", "island_map"}));
    ASSERT_TRUE(bare) << bare.error().text();
    EXPECT_FALSE(bare->selected);
    EXPECT_FALSE(bare->torch_time);
    EXPECT_EQ(bare->island_map, hud::IslandMapArtwork{});

    std::string nulls = json::to_compact(h);
    for (const char* member : {R"("selected":3)", R"("torch_time":400)"}) {
        const std::string m(member);
        nulls.replace(nulls.find(m), m.size(), m.substr(0, m.find(':') + 1) + "null");
    }
    auto with_nulls = json::read_document<hud::HudAsset>(nulls);
    ASSERT_TRUE(with_nulls) << with_nulls.error().text();
    EXPECT_FALSE(with_nulls->selected || with_nulls->torch_time);

    std::string null_map = json::to_compact(h);
    null_map.replace(null_map.find(R"("island_map":)") + 13, std::string(R"({"map":[320,200],"cross":[[5,5]]})").size(), "null");
    EXPECT_EQ(message<hud::HudAsset>(null_map), "invalid type: null, expected struct IslandMapArtwork");

    // Members outside the table are skipped; a name in another case is one of them.
    std::string extra = json::to_compact(h);
    extra.insert(1, R"("version":[1,{"x":null}],"Labels":5,)");
    EXPECT_EQ(json::read_document<hud::HudAsset>(extra).value(), h);
    EXPECT_EQ(message<hud::HudAsset>(object_without(h, {"labels", "font"})), "missing field `labels`");
    std::string short_bindings = json::to_compact(h);
    short_bindings.replace(short_bindings.find(R"("bindings":[0,)"), 14, R"("bindings":[)");
    EXPECT_EQ(message<hud::HudAsset>(short_bindings), "invalid length 14, expected an array of length 15");
}

TEST(HudDocument, ArrayFormLengths) {
    const auto h = sample_hud();
    const auto parts = elements(h);
    ASSERT_EQ(parts.size(), 29u);
    EXPECT_EQ(json::read_document<hud::HudAsset>(joined(parts, 29)).value(), h);
    auto defaulted_map = json::read_document<hud::HudAsset>(joined(parts, 28));
    ASSERT_TRUE(defaulted_map) << defaulted_map.error().text();
    EXPECT_EQ(defaulted_map->island_map, hud::IslandMapArtwork{});
    const std::vector<std::pair<std::size_t, std::string>> cases = {
        {27, "invalid length 27, expected struct HudAsset with 29 elements"},
        {26, "invalid length 27, expected struct HudAsset with 29 elements"},  // torch time took none first
        {20, "invalid length 20, expected struct HudAsset with 29 elements"},  // selected must be there
        {0, "invalid length 0, expected struct HudAsset with 29 elements"},
    };
    for (const auto& [count, expected] : cases) EXPECT_EQ(message<hud::HudAsset>(joined(parts, count)), expected) << count;
    EXPECT_EQ(message<hud::HudAsset>(joined(parts, 29).substr(0, joined(parts, 29).size() - 1) + ",1]"),
              "trailing characters");
}

TEST(InventoryItemRecord, RequiredAndDefaultedMembers) {
    const auto item = sample_item();
    auto ten = json::read_document<hud::InventoryItem>(object_without(
        item, {"item_type", "use_script", "script_instances", "drop_use_items", "hand_model", "inventory_model",
               "inventory_extents", "description"}));
    ASSERT_TRUE(ten) << ten.error().text();
    EXPECT_EQ(ten->item_type, 0u);
    EXPECT_FALSE(ten->use_script || ten->inventory_extents || ten->description);
    EXPECT_EQ(ten->script_instances, 0);
    EXPECT_TRUE(ten->drop_use_items.empty());
    EXPECT_EQ(ten->hand_model, hud::ItemModel{hud::Unexported{}});
    EXPECT_EQ(ten->inventory_model, hud::ItemModel{hud::Unexported{}});

    const auto parts = elements(item);
    auto positional = json::read_document<hud::InventoryItem>(joined(parts, 10));
    ASSERT_TRUE(positional) << positional.error().text();
    EXPECT_EQ(*positional, *ten);
    EXPECT_EQ(json::read_document<hud::InventoryItem>(joined(parts, 18)).value(), item);
    EXPECT_EQ(message<hud::InventoryItem>(joined(parts, 9)), "invalid length 9, expected struct InventoryItem with 18 elements");
    EXPECT_EQ(message<hud::InventoryItem>(joined(parts, 18).substr(0, joined(parts, 18).size() - 1) + ",null]"),
              "trailing characters");
    EXPECT_EQ(message<hud::InventoryItem>(object_without(item, {"weapon", "description"})), "missing field `weapon`");
    EXPECT_EQ(message<hud::InventoryItem>(object_without(item, {"flags", "add_items"})), "missing field `flags`");

    // One member's value replaced.
    const auto with = [&](std::string_view member, const std::string& value) {
        std::string text = "{";
        std::size_t i = 0;
        std::apply(
            [&](const auto&... f) {
                ((text += (i ? "," : "") + ("\"" + std::string(f.key) + "\":") + (f.key == member ? value : parts[i]), ++i), ...);
            },
            json::Record<hud::InventoryItem>::fields);
        return text + "}";
    };
    struct Case {
        std::string_view member;
        std::string value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"count", "4294967295", "ok"},
        {"count", "4294967296", "invalid value: integer `4294967296`, expected u32"},
        {"count", "-1", "invalid value: integer `-1`, expected u32"},
        {"count", "1.5", "invalid type: floating point `1.5`, expected u32"},
        {"count", "null", "invalid type: null, expected u32"},
        {"script_instances", "-5", "ok"},
        {"script_instances", "2147483648", "invalid value: integer `2147483648`, expected i32"},
        {"required_items", "[65535,7,7]", "ok"},
        {"required_items", "[65536]", "invalid value: integer `65536`, expected u16"},
        {"drop_use_items", "null", "invalid type: null, expected a sequence"},
        {"drop_use_items", "[]", "ok"},
        {"use_script", "null", "ok"},
        {"description", "5", "invalid type: integer `5`, expected a string"},
        {"inventory_extents", "[1,2]", "invalid length 2, expected an array of length 3"},
        {"inventory_extents", "[1,2,3,4]", "trailing characters"},
        {"inventory_extents", "null", "ok"},
        {"inventory_extents", "\"x\"", "invalid type: string \"x\", expected an array of length 3"},
        {"item_type", "null", "invalid type: null, expected u32"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(message<hud::InventoryItem>(with(c.member, c.value)), c.expected) << c.member << " " << c.value;
    EXPECT_EQ(json::read_document<hud::InventoryItem>(with("required_items", "[65535,7,7]"))->required_items,
              (std::vector<std::uint16_t>{65535, 7, 7}));

    std::string capital = json::to_compact(item);
    capital.replace(capital.find("\"hidden\""), 8, "\"Hidden\"");
    EXPECT_EQ(message<hud::InventoryItem>(capital), "missing field `hidden`");
    std::string twice = json::to_compact(item);
    twice.insert(1, R"("item_type":1,)");
    EXPECT_EQ(message<hud::InventoryItem>(twice), "duplicate field `item_type`");
}

TEST(InventoryItemRecord, ModelReference) {
    struct Case {
        std::string text;
        std::string expected;  // the model read, or the error text with its position
    };
    const auto shown = [](const hud::ItemModel& m) -> std::string {
        if (std::holds_alternative<hud::Unexported>(m)) return "Unexported";
        if (std::holds_alternative<hud::Absent>(m)) return "Absent";
        return "Model(" + std::get<std::string>(m) + ")";
    };
    const std::vector<Case> cases = {
        {R"("Absent")", "Absent"},
        {R"({"Absent":null})", "Absent"},
        {R"("Unexported")", "Unexported"},
        {R"({"Unexported":null})", "Unexported"},
        {R"({"Model":""})", "Model()"},
        {R"({"Model":"KEY01"})", "Model(KEY01)"},
        {" \t{ \"Model\" :\n\"a b\" \r}", "Model(a b)"},
        {R"("Model")", "invalid type: unit variant, expected newtype variant at line 1 column 7"},
        {R"("absent")", "unknown variant `absent`, expected one of `Unexported`, `Absent`, `Model` at line 1 column 8"},
        {R"({"Model":3})", "invalid type: integer `3`, expected a string at line 1 column 10"},
        {R"({"Absent":1})", "invalid type: integer `1`, expected unit at line 1 column 11"},
        {R"({"Model":"a","Absent":null})", "expected value at line 1 column 13"},
        {R"({})", "expected value at line 1 column 2"},
        {R"(null)", "expected value at line 1 column 1"},
        {R"(7)", "expected value at line 1 column 1"},
        {R"({"Model":"a")", "EOF while parsing an object at line 1 column 12"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& c : cases) {
        auto r = json::read_document<hud::ItemModel>(c.text);
        EXPECT_EQ(r ? shown(*r) : r.error().text(), c.expected) << c.text;
    }
}

// Random fully populated documents: written, read back equal, rewritten the
// same; the array form (records nested positionally too) reads equal.
TEST(HudDocument, RandomDocumentsRoundTrip) {
    std::mt19937_64 rng(23);
    const auto u = [&](std::uint64_t max) { return std::uniform_int_distribution<std::uint64_t>(0, max)(rng); };
    const auto i32 = [&] { return static_cast<std::int32_t>(static_cast<std::uint32_t>(u(0xFFFFFFFFu))); };
    const auto u16 = [&] { return static_cast<std::uint16_t>(u(65535)); };
    const auto text = [&] {
        static const std::string pieces[] = {"a", "\"", "\\", "\n", "\x01", "é", "𝄞", "/"};
        std::string out;
        for (auto n = u(4); n > 0; --n) out += pieces[u(std::size(pieces) - 1)];
        return out;
    };
    const auto model = [&]() -> hud::ItemModel {
        switch (u(2)) {
            case 0: return hud::Unexported{};
            case 1: return hud::Absent{};
            default: return text();
        }
    };
    for (int round = 0; round < 25; ++round) {
        hud::HudAsset h;
        for (auto n = u(3); n > 0; --n) h.labels[text()] = text();
        h.candle_mode = std::uint8_t(u(255));
        h.candle = {i32(), i32()};
        h.candle_size = {u16(), u16()};
        h.override_ticks = std::uint32_t(u(0xFFFFFFFFu));
        for (auto n = u(3); n > 0; --n) h.world_compass[std::uint32_t(u(0xFFFFFFFFu))] = i32();
        h.powerup_slots = {{{i32(), i32()}, {i32(), i32()}}};
        for (auto n = u(3); n > 0; --n) h.powerup_sizes.push_back({u16(), u16()});
        h.walk_mode = u(1);
        h.auto_defend = u(1);
        h.notices = {{{text(), text()}, {text(), text()}}};
        for (auto n = u(3); n > 0; --n) {
            hud::InventoryItem item{u(1) == 1, std::uint32_t(u(0xFFFFFFFFu)), 7, 9, u(1) == 1, std::uint32_t(u(255)),
                                    {u16()}, {}, {u16(), u16()}, {}, std::uint32_t(u(3)), std::nullopt, i32(), {u16()},
                                    model(), model(), std::nullopt, std::nullopt};
            if (u(1)) item.use_script = text();
            if (u(1)) item.inventory_extents = std::array<std::int32_t, 3>{i32(), i32(), i32()};
            if (u(1)) item.description = text();
            h.inventory[u16()] = item;
        }
        for (auto n = u(3); n > 0; --n) h.start_items.push_back(u16());
        for (auto n = u(3); n > 0; --n) {
            hud::HudItem item{u16(), u16(), std::uint32_t(u(0xFFFFFFFFu)), {u16(), u16()}, std::nullopt, std::nullopt};
            if (u(1)) item.selected_size = hud::Size{u16(), u16()};
            if (u(1)) item.name = text();
            h.items.push_back(item);
        }
        if (u(1)) h.selected = u16();
        for (auto& b : h.bindings) b = std::uint8_t(u(255));
        h.font.start = u16();
        h.font.glyphs.push_back({u(1) == 1, 1, 1, {std::int16_t(u16()), 3}, {std::uint8_t(u(255))}});
        h.font.palette.push_back({1, 2, 3});
        h.text_alpha = {std::uint8_t(u(255)), std::uint8_t(u(255))};
        if (u(1)) h.torch_time = i32();
        h.inventory_screen = {{{u16(), u16()}, {u16(), u16()}, {u16(), u16()}}};
        h.island_map = hud::IslandMapArtwork{{u16(), u16()}, {{u16(), u16()}}};

        const std::string written = json::to_compact(h);
        auto back = json::read_document<hud::HudAsset>(written);
        ASSERT_TRUE(back) << back.error().text() << "\n" << written;
        EXPECT_EQ(*back, h);
        EXPECT_EQ(json::to_compact(*back), written);
        auto positional = json::read_document<hud::HudAsset>(kelva_fixtures::array_form(h));
        ASSERT_TRUE(positional) << positional.error().text();
        EXPECT_EQ(*positional, h);
    }
}

}  // namespace
