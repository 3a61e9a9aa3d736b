// FNT bitmap fonts, converted on to the text helpers' font and to TrueType.
#include <cstddef>
#include <cstdint>

#include "formats/import/fnt/fnt.hpp"
#include "formats/import/fnt/fnt_ttf.hpp"
#include "text/bitmap_font.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto font = olvex::import::fnt::parse_fnt({data, size});
    if (!font) return 0;
    const auto f = kelva_text::bitmap_font::font_from_fnt(*font);
    const std::string text = "Abc xyz !~ \x80\xFF";
    (void)kelva_text::bitmap_font::wrap_text(f, text, 30);
    std::vector<std::uint8_t> buffer(64 * 16 * 4);
    kelva_text::bitmap_font::draw_text_default(f, buffer, 64, text, -3, 2, {200, 150});
    (void)olvex::import::fnt::bitmap_font_to_ttf(*font, "Fuzz");
    return 0;
}
