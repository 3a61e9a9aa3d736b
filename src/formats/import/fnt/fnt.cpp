#include "formats/import/fnt/fnt.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/import/media_common.hpp"

namespace olvex::import::fnt {

using kelva_base::load_i16le;
using kelva_base::load_u16le;
using kelva_base::load_u32be;
using namespace olvex::import::media;

namespace {

OlvexError fail(std::string message) { return OlvexError::parse(std::move(message)); }

std::optional<OlvexError> read_glyphs(Bytes payload, std::uint16_t count, std::vector<FntGlyph>& out) {
    std::size_t pos = 0;
    // Each glyph needs its 10-byte header, so the payload bounds the list.
    out.reserve(std::min<std::size_t>(count, payload.size() / 10));
    for (std::uint16_t i = 0; i < count; ++i) {
        if (payload.size() - pos < 10) return fail("truncated FBMP glyph header");
        const std::uint8_t* h = &payload[pos];
        FntGlyph g;
        g.present = load_u16le(h);
        g.x_offset = load_i16le(h + 2);
        g.y_offset = load_i16le(h + 4);
        g.width = load_u16le(h + 6);
        g.height = load_u16le(h + 8);
        pos += 10;
        const std::size_t n = std::size_t(g.width) * g.height;
        if (payload.size() - pos < n) return fail("truncated FBMP glyph pixels");
        g.pixels.assign(payload.begin() + std::ptrdiff_t(pos), payload.begin() + std::ptrdiff_t(pos + n));
        pos += n;
        out.push_back(std::move(g));
    }
    if (pos != payload.size())
        return fail("FBMP has " + std::to_string(payload.size() - pos) + " trailing bytes after parsing " +
                    std::to_string(count) + " glyphs");
    return std::nullopt;
}

}  // namespace

OlvexResult<FntFont> parse_fnt(std::span<const std::uint8_t> data) {
    FntFont font;
    bool have_fnhd = false, have_fbmp = false, have_palette = false;
    std::size_t pos = 0;
    bool ended = false;
    while (pos < data.size()) {
        if (data.size() - pos < 4) return fail("truncated chunk tag");
        if (tag_is(data, pos, "END ")) {
            font.chunk_tags.push_back("END");
            pos += 4;
            ended = true;
            break;
        }
        if (data.size() - pos < 8) return fail("truncated chunk length");
        const auto tag_bytes = data.subspan(pos, 4);
        const std::string tag = utf8_lossy(tag_bytes);
        const std::uint32_t length = load_u32be(&data[pos + 4]);
        if (length > data.size() - pos - 8)
            return fail("chunk '" + tag + "' length " + std::to_string(length) + " exceeds file size");
        font.chunk_tags.push_back(tag);
        const Bytes payload = data.subspan(pos + 8, length);
        if (tag_is(data, pos, "FNHD")) {
            if (have_fnhd) return fail("duplicate FNHD chunk");
            if (length != 56) return fail("invalid FNHD length: expected 56, got " + std::to_string(length));
            have_fnhd = true;
            std::copy(payload.begin(), payload.begin() + 32, font.raw_name.begin());
            font.name = nul_terminated_text(payload.first(32));
            font.header_word_32 = load_u16le(&payload[32]);
            font.has_rdat = load_u16le(&payload[34]);
            for (int k = 0; k < 4; ++k) font.header_words_36[k] = load_u16le(&payload[36 + 2 * k]);
            font.header_word_44 = load_u16le(&payload[44]);
            font.first_char = load_u16le(&payload[46]);
            for (int k = 0; k < 4; ++k) font.glyph_count_and_words_50[k] = load_u16le(&payload[48 + 2 * k]);
        } else if (tag_is(data, pos, "FBMP")) {
            if (have_fbmp) return fail("duplicate FBMP chunk");
            if (!have_fnhd) return fail("FBMP encountered before FNHD");
            have_fbmp = true;
            if (auto err = read_glyphs(payload, font.glyph_count(), font.glyphs)) return *err;
        } else if (tag_is(data, pos, "BPAL") || tag_is(data, pos, "FPAL")) {
            if (have_palette) return fail("duplicate palette chunk");
            if (length % 3 != 0)
                return fail("invalid palette length " + std::to_string(length) + "; must be divisible by 3");
            have_palette = true;
            std::copy(tag_bytes.begin(), tag_bytes.end(), font.palette_tag.begin());
            font.palette.reserve(length / 3);
            for (std::size_t k = 0; k + 3 <= length; k += 3)
                font.palette.push_back({payload[k], payload[k + 1], payload[k + 2]});
        } else if (tag_is(data, pos, "RDAT")) {
            if (font.rdat) return fail("duplicate RDAT chunk");
            font.rdat.emplace(payload.begin(), payload.end());
        } else {
            return fail("unsupported FNT chunk tag: '" + tag + "'");
        }
        pos += 8 + std::size_t(length);
    }
    if (!have_fnhd) return fail("missing FNHD chunk");
    if (!have_palette) return fail("missing BPAL/FPAL chunk");
    if (!have_fbmp) return fail("missing FBMP chunk");
    if (font.has_rdat == 1 && !font.rdat) return fail("FNHD.HasRDAT is 1 but RDAT chunk is missing");
    if (font.has_rdat == 0 && font.rdat) return fail("FNHD.HasRDAT is 0 but RDAT chunk is present");
    if (ended) {
        const auto rest = data.subspan(pos);
        for (const auto b : rest)
            if (b != 0) return fail("non-zero trailing data after END marker");
        font.trailing.assign(rest.begin(), rest.end());
    }
    return font;
}

}  // namespace olvex::import::fnt
