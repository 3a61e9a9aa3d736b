#include "assets/console/console_artwork.hpp"

namespace kelva_assets::console {

using kelva_base::Error;

kelva_base::Status ConsoleArtwork::validate() const {
    if (width == 0 || height == 0 || paper.size() != std::size_t{width} * height * 4)
        return Error("console paper dimensions do not match its pixels");
    if (font.line_height == 0) return Error("console font has zero line height");
    for (const auto& [world, palette] : palettes)
        if (palette.colors.size() != 256) return Error("console world palette must contain 256 colors");
    return {};
}

kelva_base::json::Result<ConsoleArtwork> read_console_artwork(std::string_view bytes) {
    return kelva_base::json::read_document<ConsoleArtwork>(bytes);
}

}  // namespace kelva_assets::console
