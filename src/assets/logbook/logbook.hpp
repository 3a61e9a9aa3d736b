#pragma once
// The logbook reader's document ("logbook/reader.logbook"): paper, scroll
// model with its lighting and textures, fonts, text styles and credits.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/menu/book_records.hpp"
#include "base/bytes.hpp"
#include "base/error.hpp"
#include "base/json_record.hpp"
#include "formats/import/model3d.hpp"
#include "text/bitmap_font.hpp"
#include "text/bitmap_font_json.hpp"

namespace kelva_assets::logbook {

enum class CreditAlign : std::uint8_t { Left, Centre, Right };

struct CreditLine {
    std::int32_t x = 0;
    bool continued = false;
    CreditAlign align = CreditAlign::Left;
    std::uint8_t style = 0;
    std::optional<std::vector<std::uint8_t>> text;  // the file's bytes, undecoded
    bool operator==(const CreditLine&) const = default;
};

struct ReaderStyle {
    kelva_base::json::Usize font;
    std::uint8_t scale = 0;
    std::uint8_t alpha = 0;
    bool page_palette = false;
    bool operator==(const ReaderStyle&) const = default;
};

struct LogbookArtwork {
    menu::MenuPicture paper;
    menu::MenuModel scroll;
    std::vector<std::vector<std::array<float, 3>>> scroll_normals;
    std::vector<std::uint8_t> scroll_brightness;
    std::vector<menu::PageTexture> textures;
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::vector<kelva_text::bitmap_font::Font> fonts;
    std::vector<std::optional<ReaderStyle>> styles;
    std::optional<std::vector<CreditLine>> credits;
    bool credits_exported = false;
    bool operator==(const LogbookArtwork&) const = default;
};

// The first broken rule decides; the reader runs the same check on load.
kelva_base::Status validate(const LogbookArtwork& artwork);

// Credits text: up to the first 0x1A, carriage returns dropped, at most 2000 lines.
std::vector<CreditLine> parse_credits(kelva_base::Bytes bytes);
// A signed decimal after leading white space; 0 when there is none or it overflows.
std::int32_t leading_integer(kelva_base::Bytes bytes);

// A [3dfx] pair (scale, alpha) narrowed to bytes.
kelva_base::Result<std::array<std::uint8_t, 2>> style_pair(const std::optional<std::pair<std::int32_t, std::int32_t>>& value,
                                                           std::string_view key);
// The ten reader styles from the font_sel, font_norm and font_used pairs.
std::vector<std::optional<ReaderStyle>> reader_styles(std::array<std::uint8_t, 2> sel, std::array<std::uint8_t, 2> norm,
                                                      std::array<std::uint8_t, 2> used);

// The 256 colours of the paper file's BPAL section, each 6-bit value times 4
// cut to 8 bits.
kelva_base::Result<std::array<std::array<std::uint8_t, 3>, 256>> paper_palette(kelva_base::Bytes gxa);

// Corner normals (table normal when usable, else the face normal) and face
// brightness (the byte times 4, cut to 8 bits).
std::pair<std::vector<std::vector<std::array<float, 3>>>, std::vector<std::uint8_t>> face_lighting(
    const olvex::import::model3d::Model3d& model);

}  // namespace kelva_assets::logbook

namespace kelva_base::json {

template <>
struct Enum<kelva_assets::logbook::CreditAlign> {
    static constexpr std::array<std::string_view, 3> names = {"Left", "Centre", "Right"};
};

template <>
struct Record<kelva_assets::logbook::CreditLine> {
    using T = kelva_assets::logbook::CreditLine;
    static constexpr std::string_view name = "CreditLine";
    static constexpr auto fields = std::make_tuple(field("x", &T::x), field("continued", &T::continued),
                                                   field("align", &T::align), field("style", &T::style),
                                                   field("text", &T::text));
};

template <>
struct Record<kelva_assets::logbook::ReaderStyle> {
    using T = kelva_assets::logbook::ReaderStyle;
    static constexpr std::string_view name = "ReaderStyle";
    static constexpr auto fields = std::make_tuple(field("font", &T::font), field("scale", &T::scale),
                                                   field("alpha", &T::alpha), field("page_palette", &T::page_palette));
};

template <>
struct Record<kelva_assets::logbook::LogbookArtwork> {
    using T = kelva_assets::logbook::LogbookArtwork;
    static constexpr std::string_view name = "LogbookArtwork";
    static constexpr auto fields = std::make_tuple(
        field("paper", &T::paper), field("scroll", &T::scroll), field("scroll_normals", &T::scroll_normals),
        field("scroll_brightness", &T::scroll_brightness), field("textures", &T::textures),
        field("palette", &T::palette), field("fonts", &T::fonts), field("styles", &T::styles),
        field("credits", &T::credits), field("credits_exported", &T::credits_exported));
};

}  // namespace kelva_base::json
