#include "media/smk/video.hpp"

#include <algorithm>
#include <cstring>

namespace smk {

Status decode_palette(Palette& palette, std::span<const std::uint8_t> chunk) {
    if (chunk.empty()) return Error::invalid("palette incomplete");
    const Palette old = palette;
    std::size_t p = 0;
    std::uint32_t i = 0;
    while (i < 256) {
        if (p >= chunk.size()) return Error::invalid("palette incomplete");
        const std::uint32_t b = chunk[p];
        if (b >= 128) {
            const std::uint32_t count = (b & 0x7F) + 1;
            if (i + count > 256) return Error::invalid("palette skip overflow");
            std::memcpy(&palette[3 * i], &old[3 * i], 3 * count);
            i += count;
            p += 1;
        } else if (b >= 64) {
            if (p + 1 >= chunk.size()) return Error::invalid("palette copy: missing src byte");
            const std::uint32_t count = (b & 0x3F) + 1;
            if (i + count > 256) return Error::invalid("palette copy overflow");
            const std::uint32_t s = chunk[p + 1];
            if (s + count > 256) return Error::invalid("palette copy overflow");
            if (s < i && i < s + count) return Error::invalid("palette copy overlaps destination");
            std::memcpy(&palette[3 * i], &old[3 * s], 3 * count);
            i += count;
            p += 2;
        } else {
            if (p + 3 > chunk.size()) return Error::invalid("palette set: not enough bytes");
            palette[3 * i] = scale_component(b);
            for (std::size_t c = 1; c < 3; ++c) {
                const std::uint32_t v = chunk[p + c];
                if (v > 63) return Error::invalid("palette index exceeds 0x3F");
                palette[3 * i + c] = scale_component(v);
            }
            i += 1;
            p += 3;
        }
    }
    return {};
}

namespace {

enum Kind : std::uint32_t { kMono = 0, kFull = 1, kVoid = 2, kSolid = 3, kDouble = 4, kHalf = 5 };

}  // namespace

Status decode_video(VideoTrees& trees, std::span<std::uint8_t> image, std::uint32_t width, std::uint32_t height,
                    char version, std::span<const std::uint8_t> chunk) {
    // The header refuses other shapes; a caller passing one gets no write outside the image.
    if (width % 4 != 0 || height % 4 != 0 || image.size() != std::size_t(width) * height)
        return Error::invalid("image does not match its dimensions");
    trees.mono_map.reset_cache();
    trees.mono_colours.reset_cache();
    trees.full.reset_cache();
    trees.type.reset_cache();
    BitReader bits(chunk);
    const std::size_t stride = width;
    std::uint32_t row = 0, column = 0;
    std::uint32_t v, a, b;
    while (row < height) {
        if (!trees.type.next(bits, v)) return Error::exhausted();
        std::uint32_t kind = v & 3;
        std::uint32_t run = run_length((v >> 2) & 63);
        const std::uint8_t colour = std::uint8_t(v >> 8);
        if (kind == kFull && version == '4') {
            if (!bits.next_bit(b)) return Error::exhausted();
            if (b) {
                kind = kDouble;
            } else {
                if (!bits.next_bit(b)) return Error::exhausted();
                if (b) kind = kHalf;
            }
        }
        for (; run > 0 && row < height; --run) {
            std::uint8_t* out = image.data() + std::size_t(row) * stride + column;
            switch (kind) {
                case kMono: {
                    if (!trees.mono_colours.next(bits, a) || !trees.mono_map.next(bits, b))
                        return Error::exhausted();
                    const std::uint8_t hi = std::uint8_t(a >> 8), lo = std::uint8_t(a);
                    for (std::uint32_t y = 0; y < 4; ++y, b >>= 4) {
                        std::uint8_t* line = out + y * stride;
                        for (std::uint32_t x = 0; x < 4; ++x) line[x] = (b >> x) & 1 ? hi : lo;
                    }
                    break;
                }
                case kFull:
                    for (std::uint32_t y = 0; y < 4; ++y) {
                        std::uint8_t* line = out + y * stride;
                        if (!trees.full.next(bits, a)) return Error::exhausted();
                        line[3] = std::uint8_t(a >> 8);
                        line[2] = std::uint8_t(a);
                        if (!trees.full.next(bits, a)) return Error::exhausted();
                        line[1] = std::uint8_t(a >> 8);
                        line[0] = std::uint8_t(a);
                    }
                    break;
                case kVoid: break;
                case kSolid:
                    for (std::uint32_t y = 0; y < 4; ++y) std::memset(out + y * stride, colour, 4);
                    break;
                case kDouble:
                    for (std::uint32_t y = 0; y < 4; y += 2) {
                        if (!trees.full.next(bits, a)) return Error::exhausted();
                        const std::uint8_t quad[4] = {std::uint8_t(a), std::uint8_t(a), std::uint8_t(a >> 8),
                                                      std::uint8_t(a >> 8)};
                        std::memcpy(out + y * stride, quad, 4);
                        std::memcpy(out + (y + 1) * stride, quad, 4);
                    }
                    break;
                case kHalf:
                    for (std::uint32_t y = 0; y < 4; y += 2) {
                        if (!trees.full.next(bits, a) || !trees.full.next(bits, b)) return Error::exhausted();
                        const std::uint8_t quad[4] = {std::uint8_t(b), std::uint8_t(b >> 8), std::uint8_t(a),
                                                      std::uint8_t(a >> 8)};
                        std::memcpy(out + y * stride, quad, 4);
                        std::memcpy(out + (y + 1) * stride, quad, 4);
                    }
                    break;
            }
            column += 4;
            if (column >= width) {
                column = 0;
                row += 4;
            }
        }
    }
    return {};
}

}  // namespace smk
