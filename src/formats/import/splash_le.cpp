#include "formats/import/splash_le.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "base/bytes.hpp"

namespace olvex::import::glide_splash {

namespace {

using kelva_base::load_f32le;
using kelva_base::load_u16le;
using kelva_base::load_u32le;

constexpr std::uint64_t kPage = 4096;

OlvexError fail(const char* reason) { return OlvexError::parse(std::string("Glide splash: ") + reason); }

// A bounded read: an offset past the 64-bit range and one past the end fail apart.
OlvexResult<const std::uint8_t*> bytes_at(Bytes data, std::uint64_t offset, std::uint64_t n) {
    if (offset > UINT64_MAX - n) return fail("range overflow");
    if (!kelva_base::fits(data, offset, n)) return fail("truncated data");
    return data.data() + offset;
}

std::uint64_t checked_add(std::uint64_t a, std::uint64_t b, bool& overflow) {
    if (a > UINT64_MAX - b) overflow = true;
    return a + b;
}

template <std::size_t N>
std::array<std::uint8_t, 4 * N> pattern_of(const std::array<std::uint32_t, N>& words) {
    std::array<std::uint8_t, 4 * N> out{};
    for (std::size_t i = 0; i < N; ++i)
        for (int b = 0; b < 4; ++b) out[4 * i + b] = std::uint8_t(words[i] >> (8 * b));
    return out;
}

enum class Found { None, Once, Twice };
// The first match, and whether a second (possibly overlapping) one follows.
Found search(Bytes image, Bytes pattern, std::size_t& offset) {
    auto first = std::search(image.begin(), image.end(), pattern.begin(), pattern.end());
    if (first == image.end()) return Found::None;
    offset = static_cast<std::size_t>(first - image.begin());
    auto second = std::search(first + 1, image.end(), pattern.begin(), pattern.end());
    return second == image.end() ? Found::Once : Found::Twice;
}

std::int32_t nine_bit(std::uint16_t entry) { return std::int32_t(entry & 0xFF) - std::int32_t(entry & 0x100); }

}  // namespace

OlvexResult<GlideSplash> parse_glide_splash(Bytes bytes) {
    if (bytes.size() < 2) return fail("truncated data");
    if (bytes[0] != 'M' || bytes[1] != 'Z') return fail("missing DOS header");
    if (bytes.size() < 64) return fail("truncated data");
    const std::uint64_t e = load_u32le(bytes.data() + 60);
    if (bytes.size() < e + 4) return fail("truncated data");
    if (std::memcmp(bytes.data() + e, "LE\0\0", 4) != 0) return fail("unsupported executable header");
    if (bytes.size() < e + 44) return fail("truncated data");
    const std::uint32_t page_size = load_u32le(bytes.data() + e + 40);
    KELVA_TRY_ASSIGN(const std::uint8_t* p_last_page, bytes_at(bytes, e + 20, 4));
    KELVA_TRY_ASSIGN(const std::uint8_t* p_last_bytes, bytes_at(bytes, e + 44, 4));
    KELVA_TRY_ASSIGN(const std::uint8_t* p_tables, bytes_at(bytes, e + 64, 12));
    KELVA_TRY_ASSIGN(const std::uint8_t* p_data_pages, bytes_at(bytes, e + 128, 4));
    const std::uint32_t last_page = load_u32le(p_last_page);
    const std::uint32_t last_page_bytes = load_u32le(p_last_bytes);
    const std::uint32_t object_table = load_u32le(p_tables);
    const std::uint32_t object_count = load_u32le(p_tables + 4);
    const std::uint32_t page_table = load_u32le(p_tables + 8);
    const std::uint32_t data_pages = load_u32le(p_data_pages);
    if (page_size != kPage || object_count < 1 || object_count > 64) return fail("unsupported LE object/page layout");

    const auto table_pattern = pattern_of(kVertexCounts);
    std::vector<std::uint8_t> chosen;
    std::size_t chosen_signature = 0;
    int candidates = 0;
    std::uint64_t loaded = 0;
    for (std::uint32_t i = 0; i < object_count; ++i) {
        KELVA_TRY_ASSIGN(const std::uint8_t* entry, bytes_at(bytes, e + object_table + 24ull * i, 24));
        const std::uint32_t virtual_size = load_u32le(entry);
        const std::uint32_t flags = load_u32le(entry + 8);
        if (!(flags & 0x2)) continue;
        if (virtual_size > kMaxDataObject) return fail("data object is too large");
        const std::uint32_t first_index = load_u32le(entry + 12);
        const std::uint32_t page_count = load_u32le(entry + 16);
        if (first_index == 0 || page_count > (std::uint64_t(virtual_size) + kPage - 1) / kPage)
            return fail("invalid data-object page range");
        // Only the pages the file holds are kept: the zero fill past them holds no table, and
        // a tiny file could otherwise declare many objects of kMaxDataObject to fill and search.
        std::vector<std::uint8_t> image;
        for (std::uint32_t k = 0; k < page_count; ++k) {
            KELVA_TRY_ASSIGN(const std::uint8_t* pe, bytes_at(bytes, e + page_table + 4ull * (std::uint64_t(first_index) - 1 + k), 4));
            if (pe[3] != 0) return fail("unsupported encoded LE page");
            const std::uint32_t number = (std::uint32_t(pe[0]) << 16) | (std::uint32_t(pe[1]) << 8) | pe[2];
            if (number == 0) return fail("invalid LE file-page number");
            std::uint64_t length = kPage;
            if (number == last_page) {
                if (last_page_bytes > kPage) return fail("invalid LE page size");
                length = last_page_bytes;
            }
            if (k * kPage + length > virtual_size) return fail("invalid LE page size");
            bool overflow = false;
            const std::uint64_t at = checked_add(data_pages, (std::uint64_t(number) - 1) * kPage, overflow);
            if (overflow) return fail("range overflow");
            KELVA_TRY_ASSIGN(const std::uint8_t* page, bytes_at(bytes, at, length));
            // Each page of the file belongs to one object page, so together they hold no more
            // than the file: pages named twice cannot multiply the work.
            loaded += length;
            if (loaded > bytes.size()) return fail("LE pages hold more than the file");
            image.resize(k * kPage + length);
            std::memcpy(image.data() + k * kPage, page, length);
        }
        std::size_t signature = 0;
        if (search(image, table_pattern, signature) == Found::Once) {
            if (++candidates == 1) {
                chosen = std::move(image);
                chosen_signature = signature;
            }
        }
    }
    if (candidates != 1) return fail("unsupported or ambiguous splash object");

    const Bytes img(chosen);
    if (chosen_signature < 12) return fail("invalid mesh-table location");
    const std::uint64_t t = chosen_signature - 12;
    KELVA_TRY_ASSIGN(const std::uint8_t* table, bytes_at(img, t, 52));
    for (int j = 0; j < 3; ++j)
        if (load_u32le(table + 36 + 4 * j) != kFaceCounts[j]) return fail("unsupported splash mesh/frame counts");
    if (load_u32le(table + 48) != kFrameCount) return fail("unsupported splash mesh/frame counts");

    GlideSplash splash;
    for (int j = 0; j < 3; ++j) {
        const std::uint64_t vertex_offset = load_u32le(table + 4 * j);
        const std::uint32_t vertex_count = load_u32le(table + 12 + 4 * j);
        const std::uint64_t face_offset = load_u32le(table + 24 + 4 * j);
        const std::uint32_t face_count = load_u32le(table + 36 + 4 * j);
        SplashMesh& mesh = splash.meshes[j];
        mesh.vertices.reserve(vertex_count);
        for (std::uint32_t i = 0; i < vertex_count; ++i) {
            KELVA_TRY_ASSIGN(const std::uint8_t* p, bytes_at(img, vertex_offset + 32ull * i, 32));
            float f[8];
            for (int k = 0; k < 8; ++k) {
                f[k] = load_f32le(p + 4 * k);
                if (!std::isfinite(f[k])) return fail("non-finite geometry or transform");
            }
            mesh.vertices.push_back({{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7]}});
        }
        mesh.faces.reserve(face_count);
        for (std::uint32_t i = 0; i < face_count; ++i) {
            KELVA_TRY_ASSIGN(const std::uint8_t* p, bytes_at(img, face_offset + 20ull * i, 20));
            SplashFace face{{load_u32le(p), load_u32le(p + 4), load_u32le(p + 8)}, load_u32le(p + 12),
                            load_u32le(p + 16)};
            if (face.vertices[0] >= vertex_count || face.vertices[1] >= vertex_count ||
                face.vertices[2] >= vertex_count || face.material > 4 || face.antialiased_edges > 7)
                return fail("invalid face index, material, or edge flags");
            mesh.faces.push_back(face);
        }
    }

    splash.frames.reserve(kFrameCount);
    for (std::uint32_t f = 0; f < kFrameCount; ++f) {
        SplashFrame frame;
        for (int m = 0; m < 3; ++m) {
            KELVA_TRY_ASSIGN(const std::uint8_t* p, bytes_at(img, t + 52 + 192ull * f + 64ull * m, 64));
            for (int k = 0; k < 16; ++k) {
                const float v = load_f32le(p + 4 * k);
                if (!std::isfinite(v)) return fail("non-finite geometry or transform");
                frame.transforms[m][k] = v;
            }
        }
        splash.frames.push_back(frame);
    }

    for (std::size_t x = 0; x < 3; ++x) {
        const auto& words = kTextureHeaders[x];
        const auto pattern = pattern_of(words);
        std::size_t h = 0;
        const Found found = search(chosen, pattern, h);
        if (found == Found::None) return fail("unsupported data-table layout");
        if (found == Found::Twice) return fail("ambiguous data-table layout");
        const std::uint32_t width = words[0], height = words[1], format = words[5];
        const std::uint64_t texels = std::uint64_t(width) * height;
        KELVA_TRY_ASSIGN(const std::uint8_t* p_size, bytes_at(img, h + 1052, 4));
        const std::uint32_t data_size = load_u32le(p_size);
        if (data_size < texels || data_size > 65536) return fail("invalid texture mip-chain size");
        KELVA_TRY_ASSIGN(const std::uint8_t* p_texels, bytes_at(img, h + 1056, data_size));
        SplashTexture& texture = splash.textures[x];
        texture.width = width;
        texture.height = height;
        texture.rgba.resize(4 * texels);
        if (format == 3) {
            for (std::uint64_t i = 0; i < texels; ++i) {
                const std::uint8_t v = p_texels[i];
                texture.rgba[4 * i] = v, texture.rgba[4 * i + 1] = v, texture.rgba[4 * i + 2] = v;
                texture.rgba[4 * i + 3] = 255;
            }
        } else {
            KELVA_TRY_ASSIGN(const std::uint8_t* p_tables_yiq, bytes_at(img, h + 24, 64));
            const std::uint8_t* y = p_tables_yiq;
            const std::uint8_t* iq = p_tables_yiq + 16;  // I at H + 40, Q at H + 64
            for (std::uint64_t i = 0; i < texels; ++i) {
                const std::uint8_t v = p_texels[i];
                for (int k = 0; k < 3; ++k) {
                    const std::int32_t sum = std::int32_t(y[v >> 4]) +
                                             nine_bit(load_u16le(iq + 2 * (3 * ((v >> 2) & 3) + k))) +
                                             nine_bit(load_u16le(iq + 24 + 2 * (3 * (v & 3) + k)));
                    texture.rgba[4 * i + k] = static_cast<std::uint8_t>(std::clamp(sum, 0, 255));
                }
                texture.rgba[4 * i + 3] = 255;
            }
        }
    }
    return splash;
}


}  // namespace olvex::import::glide_splash
