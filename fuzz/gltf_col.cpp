// COL palette reader and the nearest-colour choice over the palette read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.hpp"
#include "formats/import/col.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto palette = olvex::import::col::parse_col_palette(std::span<const std::uint8_t>(data, size));
    if (!palette) return 0;
    // The bytes after the palette are colours to match.
    for (std::size_t at = olvex::import::col::kColFileSize; at + 4 <= size; at += 4)
        (void)olvex::import::col::nearest_palette_index(palette->entries, kelva_base::load_u32le(data + at));
    return 0;
}
