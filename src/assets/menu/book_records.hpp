#pragma once
// Records of the menu book document that the logbook and examine documents
// share: textured models, palette textures and RGBA pictures, plus the page
// and entry records of the book itself.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.hpp"

namespace kelva_assets::menu {

using kelva_base::json::Usize;

struct MenuCorner {
    Usize vertex;
    std::array<float, 2> uv{};
    bool operator==(const MenuCorner&) const = default;
};

struct MenuModelFace {
    std::vector<MenuCorner> corners;
    std::optional<Usize> texture;
    std::array<std::uint8_t, 4> color{};
    bool operator==(const MenuModelFace&) const = default;
};

struct MenuModel {
    std::array<float, 3> position{};
    std::vector<std::vector<std::array<float, 3>>> frames;
    std::vector<MenuModelFace> faces;
    bool operator==(const MenuModel&) const = default;
};

struct PageTexture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> indices;  // one palette index per pixel
    std::vector<std::uint8_t> rgba;
    bool operator==(const PageTexture&) const = default;
};

struct MenuPicture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> rgba;
    bool operator==(const MenuPicture&) const = default;
};

struct MenuItem {
    std::string text;
    std::int32_t action = 0;
    bool selectable = false;
    bool grayed = false;
    bool implemented = false;
    bool visible = false;
    bool operator==(const MenuItem&) const = default;
};

struct MenuEntry {
    MenuItem item;
    std::array<std::int32_t, 2> position{};
    std::array<std::int32_t, 2> output_position{};
    std::uint8_t justify = 0;
    std::uint8_t output_justify = 0;
    std::array<std::int32_t, 2> slider{};
    Usize texture;
    bool operator==(const MenuEntry&) const = default;
};

struct MenuPage {
    std::vector<MenuEntry> entries;
    std::optional<Usize> selected;
    std::vector<Usize> surfaces;
    bool operator==(const MenuPage&) const = default;
};

}  // namespace kelva_assets::menu

namespace kelva_base::json {

template <>
struct Record<kelva_assets::menu::MenuCorner> {
    using T = kelva_assets::menu::MenuCorner;
    static constexpr std::string_view name = "MenuCorner";
    static constexpr auto fields = std::make_tuple(field("vertex", &T::vertex), field("uv", &T::uv));
};

template <>
struct Record<kelva_assets::menu::MenuModelFace> {
    using T = kelva_assets::menu::MenuModelFace;
    static constexpr std::string_view name = "MenuModelFace";
    static constexpr auto fields =
        std::make_tuple(field("corners", &T::corners), field("texture", &T::texture), field("color", &T::color));
};

template <>
struct Record<kelva_assets::menu::MenuModel> {
    using T = kelva_assets::menu::MenuModel;
    static constexpr std::string_view name = "MenuModel";
    static constexpr auto fields =
        std::make_tuple(field("position", &T::position), field("frames", &T::frames), field("faces", &T::faces));
};

template <>
struct Record<kelva_assets::menu::PageTexture> {
    using T = kelva_assets::menu::PageTexture;
    static constexpr std::string_view name = "PageTexture";
    static constexpr auto fields = std::make_tuple(field("width", &T::width), field("height", &T::height),
                                                   field("indices", &T::indices), field("rgba", &T::rgba));
};

template <>
struct Record<kelva_assets::menu::MenuPicture> {
    using T = kelva_assets::menu::MenuPicture;
    static constexpr std::string_view name = "MenuPicture";
    static constexpr auto fields =
        std::make_tuple(field("width", &T::width), field("height", &T::height), field("rgba", &T::rgba));
};

template <>
struct Record<kelva_assets::menu::MenuItem> {
    using T = kelva_assets::menu::MenuItem;
    static constexpr std::string_view name = "MenuItem";
    static constexpr auto fields =
        std::make_tuple(field("text", &T::text), field("action", &T::action), field("selectable", &T::selectable),
                        field("grayed", &T::grayed), field("implemented", &T::implemented),
                        field("visible", &T::visible));
};

template <>
struct Record<kelva_assets::menu::MenuEntry> {
    using T = kelva_assets::menu::MenuEntry;
    static constexpr std::string_view name = "MenuEntry";
    static constexpr auto fields =
        std::make_tuple(field("item", &T::item), field("position", &T::position),
                        field("output_position", &T::output_position), field("justify", &T::justify),
                        field("output_justify", &T::output_justify), field("slider", &T::slider),
                        field("texture", &T::texture));
};

template <>
struct Record<kelva_assets::menu::MenuPage> {
    using T = kelva_assets::menu::MenuPage;
    static constexpr std::string_view name = "MenuPage";
    static constexpr auto fields =
        std::make_tuple(field("entries", &T::entries), field("selected", &T::selected), field("surfaces", &T::surfaces));
};

}  // namespace kelva_base::json
