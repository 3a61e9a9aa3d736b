#include "formats/import/texture_bank.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/lbm.hpp"
#include "formats/import/media_common.hpp"

namespace olvex::import::software_texture {

using kelva_base::load_u16le;
using kelva_base::load_u32le;

namespace {

constexpr std::uint64_t kMaxPixels = 16777216;

OlvexError fail(std::string message) { return OlvexError::parse(std::move(message)); }

// Every read of the bank goes through these bounded views; their failures name the offset.
class Bank {
public:
    explicit Bank(std::span<const std::uint8_t> data) : data_(data) {}
    std::size_t size() const { return data_.size(); }

    OlvexResult<std::span<const std::uint8_t>> read(std::uint64_t offset, std::uint64_t n) const {
        if (!kelva_base::fits(data_, offset, n))
            return fail("TEXTURE: truncated data at byte " + std::to_string(offset) + ", need " + std::to_string(n) +
                        " bytes");
        return data_.subspan(std::size_t(offset), std::size_t(n));
    }
    OlvexResult<std::uint16_t> u16(std::uint64_t offset) const {
        KELVA_TRY_ASSIGN(auto r, read(offset, 2));
        return load_u16le(r.data());
    }
    OlvexResult<std::uint32_t> u32(std::uint64_t offset) const {
        KELVA_TRY_ASSIGN(auto r, read(offset, 4));
        return load_u32le(r.data());
    }
    // base + stored offset, within the file (the end itself passes).
    OlvexResult<std::uint64_t> add_offset(std::uint64_t base, std::uint32_t stored) const {
        if (base > 0xFFFFFFFFull || base + stored > 0xFFFFFFFFull) return fail("TEXTURE: offset overflow");
        const std::uint64_t sum = base + stored;
        if (sum > data_.size())
            return fail("TEXTURE: truncated data at byte " + std::to_string(sum) + ", need 0 bytes");
        return sum;
    }

private:
    std::span<const std::uint8_t> data_;
};

OlvexResult<SoftwareTexture> read_image(const Bank& bank, std::uint64_t n, std::uint16_t width, std::uint16_t height,
                                        std::uint16_t frame_count) {
    KELVA_TRY_ASSIGN(auto header, bank.read(n, 28));
    SoftwareTexture tex;
    tex.width = width;
    tex.height = height;
    tex.flags = load_u16le(&header[8]);
    if (frame_count != 0) {
        auto count = lbm::image_pixel_count(width, height);
        if (!count) return std::move(count).error();
        KELVA_TRY_ASSIGN(auto data_offset, bank.u32(n + 14));
        KELVA_TRY_ASSIGN(auto d, bank.add_offset(n, data_offset));
        if (frame_count == 1) {
            const std::size_t stride = (tex.flags & 0x800) ? 256 : width;
            if (stride < width) return fail("TEXTURE: width exceeds row stride");
            std::vector<std::uint8_t> frame;
            frame.reserve(std::size_t(*count));
            for (std::size_t r = 0; r < height; ++r) {
                KELVA_TRY_ASSIGN(auto row, bank.read(d + std::uint64_t(r) * stride, width));
                frame.insert(frame.end(), row.begin(), row.end());
            }
            tex.frames.push_back(std::move(frame));
        } else {
            KELVA_TRY_ASSIGN(auto table, bank.read(d, 4ull * frame_count));
            for (std::size_t f = 0; f < frame_count; ++f) {
                KELVA_TRY_ASSIGN(auto e, bank.add_offset(d, load_u32le(&table[4 * f])));
                KELVA_TRY_ASSIGN(auto fw, bank.u16(e));
                KELVA_TRY_ASSIGN(auto fh, bank.u16(e + 2));
                if (fw != width || fh != height)
                    return fail("TEXTURE frame " + std::to_string(f) + ": inconsistent dimensions");
                std::vector<std::uint8_t> frame;
                frame.reserve(std::size_t(*count));
                std::uint64_t p = e + 4;
                for (std::size_t r = 0; r < height; ++r) {
                    std::size_t x = 0;
                    while (x < width) {
                        KELVA_TRY_ASSIGN(auto span, bank.read(p, 2));
                        const std::size_t s = span[0], c = span[1];
                        if (s + c == 0 || x + s + c > width)
                            return fail("TEXTURE frame " + std::to_string(f) + ": invalid pixel run");
                        KELVA_TRY_ASSIGN(auto run, bank.read(p + 2, c));
                        frame.insert(frame.end(), s, 0);
                        frame.insert(frame.end(), run.begin(), run.end());
                        p += 2 + c;
                        x += s + c;
                    }
                }
                tex.frames.push_back(std::move(frame));
            }
        }
    }
    tex.word_0 = load_u16le(&header[0]);
    tex.word_2 = load_u16le(&header[2]);
    tex.word_22 = load_u16le(&header[22]);
    tex.word_24 = load_u16le(&header[24]);
    tex.word_26 = load_u16le(&header[26]);
    return tex;
}

}  // namespace

OlvexResult<SoftwareTextureBank> parse_texture_bank(std::span<const std::uint8_t> bytes) {
    const Bank bank(bytes);
    KELVA_TRY_ASSIGN(auto count, bank.u16(0));
    KELVA_TRY_ASSIGN(auto name, bank.read(2, 24));
    SoftwareTextureBank out;
    out.name = std::string(ini_text::trim(media::nul_terminated_text(name)));
    KELVA_TRY_ASSIGN(auto directory, bank.read(26, 20ull * count));
    out.records.reserve(count);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &directory[20 * i];
        const std::uint32_t n = load_u32le(entry + 2);
        if (n == 0) {
            out.records.push_back(Solid{entry[1]});
            continue;
        }
        KELVA_TRY_ASSIGN(auto width, bank.u16(std::uint64_t(n) + 4));
        KELVA_TRY_ASSIGN(auto height, bank.u16(std::uint64_t(n) + 6));
        KELVA_TRY_ASSIGN(auto frames, bank.u16(std::uint64_t(n) + 20));
        total += std::uint64_t(width) * height * frames;
        if (total > kMaxPixels) return fail("TEXTURE: bank exceeds 16777216 decoded pixels");
        auto image = read_image(bank, n, width, height, frames);
        if (!image) return fail("TEXTURE record " + std::to_string(i) + ": " + image.error().display());
        out.records.push_back(std::move(image).value());
    }
    return out;
}

OlvexResult<ShadeTable> parse_shade_table(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 16384) return fail("SHADE/HAZE: expected 16384 bytes, got " + std::to_string(bytes.size()));
    ShadeTable table(64);
    for (std::size_t r = 0; r < 64; ++r) std::copy_n(bytes.begin() + std::ptrdiff_t(r * 256), 256, table[r].begin());
    return table;
}

}  // namespace olvex::import::software_texture
