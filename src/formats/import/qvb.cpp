#include "formats/import/qvb.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "base/bytes.hpp"
#include "formats/import/media_common.hpp"

namespace olvex::import::qvb {

using kelva_base::load_i16le;
using kelva_base::load_i32le;
using kelva_base::load_u16le;
using kelva_base::load_u32be;
using kelva_base::load_u32le;
using namespace olvex::import::media;

namespace {

OlvexError fail(std::string message) { return OlvexError::parse(std::move(message)); }

std::string strip_nuls(std::string text) {
    const auto first = text.find_first_not_of('\0');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of('\0') - first + 1);
}

std::uint16_t image_number_of(const std::string& name) {
    if (name.size() < 6) return 0;
    std::string_view digits(name);
    digits.remove_prefix(3);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return 0;
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + std::uint32_t(c - '0');
        if (value > 65535) return 0;
    }
    return std::uint16_t(value);
}

// Chunks may reach past their record and rows of animated frames may share
// bytes, so the pixels a file decodes to are not bounded by its size: a bank
// (or a lone image) may hold at most this many bytes of frames.
constexpr std::uint64_t kMaxDecodedBytes = 268435456;

OlvexError too_many_pixels() {
    return fail("QVB: decoded pixels exceed " + std::to_string(kMaxDecodedBytes) + " bytes");
}

OlvexResult<QvbImage> read_image(std::span<const std::uint8_t> data, std::size_t a, std::size_t b, std::string name,
                                 std::uint16_t image_number, std::uint64_t& budget) {
    QvbImage image;
    image.name = std::move(name);
    image.image_number = image_number;
    std::optional<Bytes> bhdr, cmap, body;
    while (a <= b && b - a >= 4 && a <= data.size() && data.size() - a >= 4) {
        if (tag_is(data, a, "END ")) break;
        if (data.size() - a < 8) break;
        const std::uint64_t next = std::uint64_t(a) + 8 + load_u32be(&data[a + 4]);
        if (next > data.size()) break;
        const Bytes payload = data.subspan(a + 8, std::size_t(next) - a - 8);
        if (tag_is(data, a, "BHDR")) bhdr = payload;
        else if (tag_is(data, a, "CMAP")) cmap = payload;
        else if (tag_is(data, a, "DATA")) body = payload;
        else if (tag_is(data, a, "IFHD")) image.has_ifhd = true;
        a = std::size_t(next);
    }
    if (!bhdr) return fail("QVB: missing BHDR image header");
    const Bytes h = *bhdr;
    if (h.size() >= 16) {
        image.header_word_0 = load_u16le(&h[0]);
        image.header_word_2 = load_u16le(&h[2]);
        image.width = std::uint16_t(std::max<std::int16_t>(0, load_i16le(&h[4])));
        image.height = std::uint16_t(std::max<std::int16_t>(0, load_i16le(&h[6])));
        const auto count = load_i16le(&h[14]);
        image.frame_count = count < 2 ? 1 : std::uint16_t(count);
    }
    if (h.size() >= 26) {
        image.header_word_16 = load_u16le(&h[16]);
        image.texture_scale = load_u16le(&h[22]);
        image.header_word_24 = load_u16le(&h[24]);
    }
    if (cmap && cmap->size() >= 768) {
        image.palette.emplace();
        std::copy_n(cmap->begin(), 768, image.palette->begin());
    }
    const Bytes pixels = body.value_or(Bytes{});
    if (image.frame_count == 1) {
        if (pixels.size() > budget) return too_many_pixels();
        budget -= pixels.size();
        image.pixels.assign(pixels.begin(), pixels.end());
        return image;
    }
    const std::size_t n = image.frame_count;
    const std::size_t rows = n * image.height;
    if (image.width == 0 || image.height == 0 || pixels.size() / 4 < rows) return image;
    const std::uint64_t frame_bytes = std::uint64_t(n) * image.width * image.height;
    if (frame_bytes > budget) return too_many_pixels();
    budget -= frame_bytes;
    std::vector<std::uint32_t> offsets(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const auto v = load_i32le(&pixels[4 * i]);
        offsets[i] = v < 0 ? 0u : std::uint32_t(v);
    }
    auto frames = assemble_row_frames(image.width, image.height, offsets, pixels, 0, n);
    image.pixels = std::move(frames[0]);
    image.frames.assign(std::make_move_iterator(frames.begin() + 1), std::make_move_iterator(frames.end()));
    return image;
}

}  // namespace

OlvexResult<QvbImage> parse_qvb_image(std::span<const std::uint8_t> data, std::size_t a, std::size_t b,
                                      std::string name, std::uint16_t image_number) {
    std::uint64_t budget = kMaxDecodedBytes;
    return read_image(data, a, b, std::move(name), image_number, budget);
}

std::vector<std::vector<std::uint8_t>> assemble_row_frames(std::uint16_t width, std::uint16_t height,
                                                           std::span<const std::uint32_t> offsets,
                                                           std::span<const std::uint8_t> data, std::size_t first,
                                                           std::size_t end) {
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::size_t f = first; f < end; ++f) {
        std::vector<std::uint8_t> frame(std::size_t(width) * height, 0);
        for (std::size_t r = 0; r < height; ++r) {
            const std::size_t entry = f * height + r;
            if (entry >= offsets.size()) break;
            const std::uint64_t off = offsets[entry];
            if (off + width <= data.size())
                std::copy_n(data.begin() + std::ptrdiff_t(off), width, frame.begin() + std::ptrdiff_t(r * width));
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

OlvexResult<TextureBank> parse_qvb(std::span<const std::uint8_t> data) {
    TextureBank bank;
    std::uint64_t budget = kMaxDecodedBytes;
    if (tag_is(data, 0, "IFHD") || tag_is(data, 0, "QVBF")) {
        auto image = read_image(data, 0, data.size(), {}, 0, budget);
        if (!image) return std::move(image).error();
        if (image->width < 1 || image->height < 1 ||
            image->pixels.size() != std::size_t(image->width) * image->height)
            return fail("QVB: incomplete standalone image");
        bank.push_back(std::move(image).value());
        return bank;
    }
    std::size_t start = 0;
    while (data.size() - start >= 13) {
        const Bytes raw_name = data.subspan(start, 9);
        if (std::all_of(raw_name.begin(), raw_name.end(), [](std::uint8_t c) { return c == 0; })) break;
        std::string name = strip_nuls(utf8_lossy(raw_name));
        const std::uint64_t end = std::uint64_t(start) + 13 + load_u32le(&data[start + 9]);
        if (end > data.size())
            return fail("QVB record '" + name + "' extends past end of data (need " + std::to_string(end) +
                        ", have " + std::to_string(data.size()) + ")");
        const std::uint16_t number = image_number_of(name);
        auto image = read_image(data, start + 13, std::size_t(end), std::move(name), number, budget);
        if (!image) return std::move(image).error();
        bank.push_back(std::move(image).value());
        start = std::size_t(end);
        if (data.size() - start >= 8 && tag_is(data, start, "END ")) start += 8;
    }
    return bank;
}

std::vector<std::uint8_t> qvb_frame_rgba(const QvbImage& image, std::span<const std::uint8_t> indices,
                                         const Palette* external) {
    const std::size_t p = std::size_t(image.width) * image.height;
    std::vector<std::uint8_t> out(p * 4);
    const Palette* palette = external ? external : (image.palette ? &*image.palette : nullptr);
    for (std::size_t i = 0; i < p; ++i) {
        const std::uint8_t idx = i < indices.size() ? indices[i] : 0;
        std::uint8_t* o = &out[4 * i];
        if (palette) {
            o[0] = (*palette)[3 * idx];
            o[1] = (*palette)[3 * idx + 1];
            o[2] = (*palette)[3 * idx + 2];
        } else {
            o[0] = o[1] = o[2] = idx;
        }
        o[3] = idx == 0 ? 0 : 255;
    }
    return out;
}

std::vector<std::uint8_t> qvb_image_rgba(const QvbImage& image, const Palette* external) {
    return qvb_frame_rgba(image, image.pixels, external);
}

std::optional<std::vector<std::uint8_t>> qvb_frame_rgba_at(const QvbImage& image, std::size_t frame,
                                                           const Palette* external) {
    if (frame == 0) return qvb_frame_rgba(image, image.pixels, external);
    if (frame - 1 >= image.frames.size()) return std::nullopt;
    return qvb_frame_rgba(image, image.frames[frame - 1], external);
}

OlvexResult<std::uint32_t> qvb_read_u32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (offset > SIZE_MAX - 4 || offset + 4 > bytes.size()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%zX", offset);
        return fail(std::string("QVB: truncated data at offset 0x") + buf);
    }
    return load_u32le(&bytes[offset]);
}

}  // namespace olvex::import::qvb

namespace olvex::import::qvb::glide {

namespace {
std::uint32_t round_pow2(std::uint32_t v) { return v <= 1 ? 1 : std::bit_ceil(v); }
bool pow2_in(std::uint32_t v, std::uint32_t max) { return v >= 1 && v <= max && std::has_single_bit(v); }
}  // namespace

OlvexResult<GlideTextureLayout> glide_texture_layout(std::uint16_t width, std::uint16_t height,
                                                     std::optional<TextScale> text_scale) {
    const std::string frame = "Glide texture " + std::to_string(width) + "x" + std::to_string(height) + ": ";
    if (width < 1 || width > 256 || height < 1 || height > 256)
        return OlvexError::parse(frame + "source dimensions must be in 1..=256");
    const TextScale pair = text_scale.value_or(TextScale{4, 2});
    if (!pow2_in(pair.first, 256) || !pow2_in(pair.second, 128))
        return OlvexError::parse(frame + "unsupported SYSTEM.INI [3dfx] text_scale factor");
    const std::uint32_t rw = round_pow2(width), rh = round_pow2(height);
    auto divisor = [&](std::uint32_t side) { return side == 256 ? pair.first : side == 128 ? pair.second : 1u; };
    GlideTextureLayout layout;
    layout.source_width = width;
    layout.source_height = height;
    layout.width_divisor = std::uint16_t(divisor(rw));
    layout.height_divisor = std::uint16_t(divisor(rh));
    std::uint32_t tw = rw / layout.width_divisor, th = rh / layout.height_divisor;
    const std::uint32_t m = std::max(tw, th) >> 3;
    tw = std::max(tw, m);
    th = std::max(th, m);
    layout.texture_width = std::uint16_t(tw);
    layout.texture_height = std::uint16_t(th);
    return layout;
}

std::uint32_t glide_lod(const GlideTextureLayout& layout) {
    const std::uint32_t largest = std::max(layout.texture_width, layout.texture_height);
    return 8 - std::uint32_t(std::bit_width(largest) - 1);
}

std::pair<float, float> glide_st_scale(const GlideTextureLayout& layout) {
    const double largest = std::max(layout.texture_width, layout.texture_height);
    const double qs = layout.source_width / layout.width_divisor;
    const double qt = layout.source_height / layout.height_divisor;
    const double s = qs * 256.0 / (largest * layout.source_width);
    const double t = qt * 256.0 / (largest * layout.source_height);
    return {float(s), float(t)};
}

}  // namespace olvex::import::qvb::glide
