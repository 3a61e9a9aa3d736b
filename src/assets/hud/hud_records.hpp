#pragma once
// Records of the HUD document ("hud/overlay.hud") below its root: the
// inventory settings of an item, its inventory picture and the island map.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json_record.hpp"
#include "text/bitmap_font.hpp"
#include "text/bitmap_font_json.hpp"

namespace kelva_assets::hud {

using Size = std::array<std::uint16_t, 2>;

struct Unexported {
    bool operator==(const Unexported&) const = default;
};
struct Absent {
    bool operator==(const Absent&) const = default;
};
// The third form carries the model's file stem.
using ItemModel = std::variant<Unexported, Absent, std::string>;

struct InventoryItem {
    bool weapon = false;
    std::uint32_t count = 0;
    std::uint32_t total = 0;
    std::uint32_t player_max = 0;
    bool hidden = false;
    std::uint32_t flags = 0;
    std::vector<std::uint16_t> required_items;
    std::vector<std::uint16_t> drop_add_items;
    std::vector<std::uint16_t> add_items;
    std::vector<std::uint16_t> remove_drop_items;
    std::uint32_t item_type = 0;
    std::optional<std::string> use_script;
    std::int32_t script_instances = 0;
    std::vector<std::uint16_t> drop_use_items;
    ItemModel hand_model = Absent{};
    ItemModel inventory_model = Absent{};
    std::optional<std::array<std::int32_t, 3>> inventory_extents;
    std::optional<std::string> description;
    bool operator==(const InventoryItem&) const = default;
};

struct HudItem {
    std::uint16_t id = 0;
    std::uint16_t bitmap = 0;
    std::uint32_t count = 0;
    Size size{};
    std::optional<Size> selected_size;
    std::optional<std::string> name;
    bool operator==(const HudItem&) const = default;
};

struct IslandMapArtwork {
    Size map{};
    std::vector<Size> cross;
    bool operator==(const IslandMapArtwork&) const = default;
};

// The whole HUD document.
struct HudAsset {
    using Point = std::array<std::int32_t, 2>;
    std::map<std::string, std::string> labels;
    std::uint8_t candle_mode = 0;
    Point candle{};
    Size candle_size{};
    Point pickup{};
    Point prompt{};
    std::uint32_t override_ticks = 0;
    Point compass{};
    Size compass_size{};
    std::map<std::uint32_t, std::int32_t> world_compass;
    std::array<Point, 2> powerup_slots{};
    std::vector<Size> powerup_sizes;
    Point logbook{};
    Size logbook_size{};
    bool walk_mode = false;
    bool auto_defend = false;
    std::array<std::array<std::string, 2>, 2> notices;  // walk mode (off, on), then auto defence
    std::map<std::uint16_t, InventoryItem> inventory;
    std::vector<std::uint16_t> start_items;
    std::vector<HudItem> items;
    std::optional<std::uint16_t> selected;
    std::array<std::uint8_t, 15> bindings{};
    kelva_text::bitmap_font::Font font;
    std::array<std::uint8_t, 2> text_alpha{};
    std::array<std::uint8_t, 2> player_text_alpha{};
    std::array<std::uint8_t, 2> used_text_alpha{};
    std::optional<std::int32_t> torch_time;
    std::array<Size, 3> inventory_screen{};  // border, then the two arrows
    IslandMapArtwork island_map;
    bool operator==(const HudAsset&) const = default;
};

}  // namespace kelva_assets::hud

namespace kelva_base::json {

template <>
struct External<kelva_assets::hud::ItemModel> {
    static constexpr std::string_view name = "ItemModel";
    static constexpr std::array variants = {unit_variant("Unexported"), unit_variant("Absent"),
                                            newtype_variant("Model")};
};

template <>
struct Record<kelva_assets::hud::InventoryItem> {
    using T = kelva_assets::hud::InventoryItem;
    static constexpr std::string_view name = "InventoryItem";
    static constexpr auto fields = std::make_tuple(
        field("weapon", &T::weapon), field("count", &T::count), field("total", &T::total),
        field("player_max", &T::player_max), field("hidden", &T::hidden), field("flags", &T::flags),
        field("required_items", &T::required_items), field("drop_add_items", &T::drop_add_items),
        field("add_items", &T::add_items), field("remove_drop_items", &T::remove_drop_items),
        // Members from here on came later: an older document (or a shorter array) leaves them out.
        defaulted("item_type", &T::item_type, [] { return std::uint32_t{0}; }),
        defaulted("use_script", &T::use_script, [] { return std::optional<std::string>{}; }),
        defaulted("script_instances", &T::script_instances, [] { return std::int32_t{0}; }),
        defaulted("drop_use_items", &T::drop_use_items, [] { return std::vector<std::uint16_t>{}; }),
        defaulted("hand_model", &T::hand_model, [] { return kelva_assets::hud::ItemModel{kelva_assets::hud::Unexported{}}; }),
        defaulted("inventory_model", &T::inventory_model,
                  [] { return kelva_assets::hud::ItemModel{kelva_assets::hud::Unexported{}}; }),
        defaulted("inventory_extents", &T::inventory_extents, [] { return std::optional<std::array<std::int32_t, 3>>{}; }),
        defaulted("description", &T::description, [] { return std::optional<std::string>{}; }));
};

template <>
struct Record<kelva_assets::hud::HudItem> {
    using T = kelva_assets::hud::HudItem;
    static constexpr std::string_view name = "HudItem";
    static constexpr auto fields =
        std::make_tuple(field("id", &T::id), field("bitmap", &T::bitmap), field("count", &T::count),
                        field("size", &T::size), field("selected_size", &T::selected_size), field("name", &T::name));
};

template <>
struct Record<kelva_assets::hud::IslandMapArtwork> {
    using T = kelva_assets::hud::IslandMapArtwork;
    static constexpr std::string_view name = "IslandMapArtwork";
    static constexpr auto fields = std::make_tuple(field("map", &T::map), field("cross", &T::cross));
};

}  // namespace kelva_base::json

template <>
struct kelva_base::json::Record<kelva_assets::hud::HudAsset> {
    using T = kelva_assets::hud::HudAsset;
    static constexpr std::string_view name = "HudAsset";
    static constexpr auto fields = std::make_tuple(
        field("labels", &T::labels), field("candle_mode", &T::candle_mode), field("candle", &T::candle),
        field("candle_size", &T::candle_size), field("pickup", &T::pickup), field("prompt", &T::prompt),
        field("override_ticks", &T::override_ticks), field("compass", &T::compass),
        field("compass_size", &T::compass_size), field("world_compass", &T::world_compass),
        field("powerup_slots", &T::powerup_slots), field("powerup_sizes", &T::powerup_sizes),
        field("logbook", &T::logbook), field("logbook_size", &T::logbook_size), field("walk_mode", &T::walk_mode),
        field("auto_defend", &T::auto_defend), field("notices", &T::notices), field("inventory", &T::inventory),
        field("start_items", &T::start_items), field("items", &T::items), field("selected", &T::selected),
        field("bindings", &T::bindings), field("font", &T::font), field("text_alpha", &T::text_alpha),
        field("player_text_alpha", &T::player_text_alpha), field("used_text_alpha", &T::used_text_alpha),
        // Absent torch time is none; an absent island map is a zero map without cross frames (null is refused).
        defaulted("torch_time", &T::torch_time, [] { return std::optional<std::int32_t>{}; }),
        field("inventory_screen", &T::inventory_screen),
        defaulted("island_map", &T::island_map, [] { return kelva_assets::hud::IslandMapArtwork{}; }));
};
