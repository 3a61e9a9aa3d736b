#pragma once
// Conversion of a parsed FNT bitmap font to a TrueType font.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/import/error.hpp"
#include "formats/import/fnt/fnt.hpp"
#include "formats/import/ttf_writer.hpp"

namespace olvex::import::fnt {

// The glyph list and settings handed to the TrueType writer.
std::vector<ttf::TtfGlyph> ttf_glyphs(const FntFont& font);
ttf::TtfSettings ttf_settings(const FntFont& font, const std::string& family_name);

OlvexResult<std::vector<std::uint8_t>> bitmap_font_to_ttf(const FntFont& font, const std::string& family_name);

}  // namespace olvex::import::fnt
