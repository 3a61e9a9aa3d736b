#pragma once
// Reader of the game's FNT bitmap fonts.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::fnt {

struct FntGlyph {
    std::vector<std::uint8_t> pixels;  // width × height palette indices, row-major
    std::uint16_t present = 0;
    std::int16_t x_offset = 0;
    std::int16_t y_offset = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool operator==(const FntGlyph&) const = default;
};

using Rgb = std::array<std::uint8_t, 3>;

struct FntFont {
    std::vector<std::string> chunk_tags;
    std::string name;
    std::array<std::uint8_t, 32> raw_name{};
    std::uint16_t header_word_32 = 0;
    std::uint16_t has_rdat = 0;
    std::array<std::uint16_t, 4> header_words_36{};
    std::uint16_t header_word_44 = 0;  // the font's pixel size
    std::uint16_t first_char = 0;
    std::array<std::uint16_t, 4> glyph_count_and_words_50{};  // [0] is the glyph count
    std::vector<Rgb> palette;
    std::array<std::uint8_t, 4> palette_tag{};
    std::vector<FntGlyph> glyphs;
    std::vector<std::uint8_t> trailing;
    std::optional<std::vector<std::uint8_t>> rdat;

    std::uint16_t glyph_count() const { return glyph_count_and_words_50[0]; }
    std::uint16_t pixel_size() const { return header_word_44; }
    bool operator==(const FntFont&) const = default;
};

OlvexResult<FntFont> parse_fnt(std::span<const std::uint8_t> bytes);

}  // namespace olvex::import::fnt
