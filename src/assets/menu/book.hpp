#pragma once
// The menu book document ("menu/book.menu") and the one check that both its
// export and its loader run.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "assets/menu/book_records.hpp"
#include "assets/preferences/menu_preferences.hpp"
#include "assets/script/settings.hpp"
#include "base/error.hpp"
#include "base/json_record.hpp"
#include "text/bitmap_font.hpp"
#include "text/bitmap_font_json.hpp"

namespace kelva_assets::menu {

inline constexpr std::uint32_t book_version = 17;

struct ConfirmationArtwork {
    MenuPicture picture;
    kelva_text::bitmap_font::Font font;
    std::array<std::array<std::uint8_t, 2>, 2> styles{};
    bool operator==(const ConfirmationArtwork&) const = default;
};

struct NewGameEntry {
    std::uint32_t world = 0;
    std::uint32_t marker = 0;
    std::vector<MenuPicture> loading;
    kelva_text::bitmap_font::Font font;
    bool operator==(const NewGameEntry&) const = default;
};

struct MenuAsset {
    std::uint32_t version = book_version;
    script::ClockSettings clock;
    NewGameEntry new_game;
    std::map<std::uint8_t, MenuPage> pages;
    std::vector<MenuModel> models;
    std::vector<PageTexture> textures;
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::array<kelva_text::bitmap_font::Font, 4> fonts;
    ConfirmationArtwork confirmation;
    std::vector<MenuPicture> checks;
    std::vector<MenuPicture> sliders;
    std::vector<MenuPicture> movies;
    std::vector<std::string> key_names;
    std::string waiting_message;
    preferences::MenuPreferences defaults;
    float repeat_seconds = 0.0f;
    bool operator==(const MenuAsset&) const = default;
};

// The document's shape only: no value, not even the version, is compared.
kelva_base::Result<MenuAsset> read_menu_book(std::string_view bytes);

// The first failing rule's message; the document is not changed.
kelva_base::Status validate_menu(const MenuAsset& menu);

// A text between quotation marks with quotes, backslashes and control
// characters escaped, as the book's entry messages show it.
std::string debug_text(std::string_view text);

}  // namespace kelva_assets::menu

namespace kelva_base::json {

template <>
struct Record<kelva_assets::menu::ConfirmationArtwork> {
    using T = kelva_assets::menu::ConfirmationArtwork;
    static constexpr std::string_view name = "ConfirmationArtwork";
    static constexpr auto fields =
        std::make_tuple(field("picture", &T::picture), field("font", &T::font), field("styles", &T::styles));
};

template <>
struct Record<kelva_assets::menu::NewGameEntry> {
    using T = kelva_assets::menu::NewGameEntry;
    static constexpr std::string_view name = "NewGameEntry";
    static constexpr auto fields = std::make_tuple(field("world", &T::world), field("marker", &T::marker),
                                                   field("loading", &T::loading), field("font", &T::font));
};

template <>
struct Record<kelva_assets::menu::MenuAsset> {
    using T = kelva_assets::menu::MenuAsset;
    static constexpr std::string_view name = "MenuAsset";
    static constexpr auto fields = std::make_tuple(
        field("version", &T::version), field("clock", &T::clock), field("new_game", &T::new_game),
        field("pages", &T::pages), field("models", &T::models), field("textures", &T::textures),
        field("palette", &T::palette), field("fonts", &T::fonts), field("confirmation", &T::confirmation),
        field("checks", &T::checks), field("sliders", &T::sliders), field("movies", &T::movies),
        field("key_names", &T::key_names), field("waiting_message", &T::waiting_message),
        field("defaults", &T::defaults), field("repeat_seconds", &T::repeat_seconds));
};

}  // namespace kelva_base::json
