#include "formats/import/lbm.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/import/media_common.hpp"

namespace olvex::import::lbm {

using kelva_base::load_u16be;
using kelva_base::load_u16le;
using kelva_base::load_u32be;
using namespace olvex::import::media;

namespace {
OlvexError fail(const char* message) { return OlvexError::parse(message); }
}  // namespace

OlvexResult<std::uint64_t> image_pixel_count(std::uint16_t width, std::uint16_t height) {
    const std::uint64_t n = std::uint64_t(width) * height;
    if (n < 1 || n > (1u << 24)) return fail("Image dimensions must contain 1..16777216 pixels");
    return n;
}

OlvexResult<std::span<const std::uint8_t>> lbm_find_chunk(const std::vector<LbmChunk>& chunks,
                                                          const char (&tag)[5]) {
    const LbmChunk* found = nullptr;
    for (const auto& c : chunks) {
        if (std::equal(c.tag.begin(), c.tag.end(), tag)) {
            if (found) return fail("LBM: duplicate bitmap chunk");
            found = &c;
        }
    }
    if (!found) return OlvexError::parse(std::string("LBM: missing ") + tag);
    return found->payload;
}

OlvexResult<LbmImage> parse_lbm(std::span<const std::uint8_t> data) {
    if (data.size() < 12 || !tag_is(data, 0, "FORM") || !tag_is(data, 8, "PBM "))
        return fail("LBM: expected IFF PBM FORM");
    if (std::uint64_t(load_u32be(&data[4])) + 8 != data.size()) return fail("LBM: FORM size does not match file");
    LbmImage image;
    std::size_t pos = 12;
    while (pos < data.size()) {
        if (data.size() - pos < 8) return fail("LBM: truncated chunk header");
        const std::uint32_t length = load_u32be(&data[pos + 4]);
        if (length > data.size() - pos - 8) return fail("LBM: truncated chunk");
        LbmChunk chunk;
        std::copy(&data[pos], &data[pos] + 4, chunk.tag.begin());
        chunk.payload = data.subspan(pos + 8, length);
        image.chunks.push_back(chunk);
        const std::uint64_t next = std::uint64_t(pos) + 8 + length + (length & 1u);
        if (next > data.size()) return fail("LBM: missing chunk padding");
        pos = std::size_t(next);
    }
    auto bmhd = lbm_find_chunk(image.chunks, "BMHD");
    if (!bmhd) return std::move(bmhd).error();
    const auto h = *bmhd;
    if (h.size() != 20 || h[8] != 8 || (h[9] != 0 && h[9] != 2) || h[10] > 1)
        return fail("LBM: unsupported or truncated bitmap header");
    image.width = load_u16be(&h[0]);
    image.height = load_u16be(&h[2]);
    image.masking = h[9];
    image.compression = h[10];
    auto count = image_pixel_count(image.width, image.height);
    if (!count) return std::move(count).error();
    if (image.masking == 2) {
        const std::uint16_t t = load_u16be(&h[12]);
        if (t > 255) return fail("LBM: invalid transparent index");
        image.transparent_index = std::uint8_t(t);
    }
    auto cmap = lbm_find_chunk(image.chunks, "CMAP");
    if (!cmap) return std::move(cmap).error();
    if (cmap->size() < 3 || cmap->size() > 768 || cmap->size() % 3 != 0) return fail("LBM: invalid color map");
    std::copy(cmap->begin(), cmap->end(), image.palette.begin());
    auto body_r = lbm_find_chunk(image.chunks, "BODY");
    if (!body_r) return std::move(body_r).error();
    const auto body = *body_r;

    const std::size_t row_bytes = (std::size_t(image.width) + 1) & ~std::size_t(1);
    image.pixels.resize(std::size_t(*count));
    std::vector<std::uint8_t> row(row_bytes);
    std::size_t j = 0;
    for (std::size_t y = 0; y < image.height; ++y) {
        std::size_t filled = 0;
        while (filled < row_bytes) {
            if (j >= body.size()) return fail("LBM: truncated BODY");
            if (image.compression == 0) {
                row[filled++] = body[j++];
                continue;
            }
            const std::uint8_t n = body[j++];
            if (n <= 127) {
                const std::size_t len = std::size_t(n) + 1;
                if (filled + len > row_bytes) return fail("LBM: ByteRun1 crosses row boundary");
                if (body.size() - j < len) return fail("LBM: truncated literal run");
                std::copy(&body[j], &body[j] + len, &row[filled]);
                j += len;
                filled += len;
            } else if (n >= 129) {
                const std::size_t len = 257 - std::size_t(n);
                if (filled + len > row_bytes) return fail("LBM: ByteRun1 crosses row boundary");
                if (j >= body.size()) return fail("LBM: truncated repeat run");
                std::fill(&row[filled], &row[filled] + len, body[j++]);
                filled += len;
            }
        }
        std::copy(row.begin(), row.begin() + image.width, image.pixels.begin() + std::ptrdiff_t(y * image.width));
    }
    for (; j < body.size(); ++j)
        if (image.compression != 1 || body[j] != 128) return fail("LBM: trailing BODY data");
    return image;
}

OlvexResult<PcxImage> parse_pcx(std::span<const std::uint8_t> data) {
    if (data.size() < 897 || data[0] != 10) return fail("PCX: invalid signature or truncated file");
    if (data[3] != 8 || data[65] != 1 || data[2] > 1)
        return fail("PCX: expected raw or RLE 8-bit single-plane image");
    PcxImage image;
    image.version = data[1];
    image.encoding = data[2];
    image.x_min = load_u16le(&data[4]);
    image.y_min = load_u16le(&data[6]);
    const std::uint16_t x_max = load_u16le(&data[8]);
    const std::uint16_t y_max = load_u16le(&data[10]);
    image.width = std::uint16_t(x_max - image.x_min + 1);
    if (x_max < image.x_min || image.width == 0) return fail("PCX: invalid horizontal bounds");
    image.height = std::uint16_t(y_max - image.y_min + 1);
    if (y_max < image.y_min || image.height == 0) return fail("PCX: invalid vertical bounds");
    auto count = image_pixel_count(image.width, image.height);
    if (!count) return std::move(count).error();
    image.bytes_per_line = load_u16le(&data[66]);
    if (image.bytes_per_line < image.width) return fail("PCX: scanline stride smaller than width");
    const std::size_t marker = data.size() - 769;
    if (data[marker] != 12) return fail("PCX: missing 256-color palette marker");
    std::copy(data.end() - 768, data.end(), image.palette.begin());

    image.pixels.resize(std::size_t(*count));
    std::vector<std::uint8_t> line(image.bytes_per_line);
    std::size_t j = 128;
    for (std::size_t y = 0; y < image.height; ++y) {
        std::size_t filled = 0;
        while (filled < line.size()) {
            if (j >= marker) return fail("PCX: truncated scanline");
            const std::uint8_t b = data[j++];
            if (image.encoding == 1 && b >= 192) {
                if (j >= marker) return fail("PCX: truncated RLE run");
                const std::size_t len = b & 63u;
                if (len == 0 || filled + len > line.size()) return fail("PCX: invalid run across scanline boundary");
                std::fill(&line[filled], &line[filled] + len, data[j++]);
                filled += len;
            } else {
                line[filled++] = b;
            }
        }
        std::copy(line.begin(), line.begin() + image.width, image.pixels.begin() + std::ptrdiff_t(y * image.width));
    }
    if (j != marker) return fail("PCX: trailing image data before palette");
    return image;
}

}  // namespace olvex::import::lbm
