#pragma once
// The developer console's artwork ("console/paper.console"): the paper
// picture, the low-resolution interface font and one palette per world.
#include <cstdint>
#include <map>
#include <vector>

#include "assets/console/console_palette.hpp"
#include "base/error.hpp"
#include "base/json_record.hpp"
#include "text/bitmap_font.hpp"
#include "text/bitmap_font_json.hpp"

namespace kelva_assets::console {

struct ConsoleArtwork {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> paper;  // RGBA
    kelva_text::bitmap_font::Font font;
    std::map<std::uint32_t, ConsolePalette> palettes;

    // The first broken rule decides: paper size, font line height, palettes.
    kelva_base::Status validate() const;
    bool operator==(const ConsoleArtwork&) const = default;
};

// The whole document's bytes as one record; the loader validates it after.
kelva_base::json::Result<ConsoleArtwork> read_console_artwork(std::string_view bytes);

}  // namespace kelva_assets::console

template <>
struct kelva_base::json::Record<kelva_assets::console::ConsoleArtwork> {
    using T = kelva_assets::console::ConsoleArtwork;
    static constexpr std::string_view name = "ConsoleArtwork";
    static constexpr auto fields = std::make_tuple(field("width", &T::width), field("height", &T::height),
                                                   field("paper", &T::paper), field("font", &T::font),
                                                   field("palettes", &T::palettes));
};
