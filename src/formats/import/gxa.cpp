#include "formats/import/gxa.hpp"

#include <algorithm>
#include <optional>

#include <tbb/parallel_for.h>

#include "base/bytes.hpp"
#include "formats/import/lzhuf.hpp"
#include "formats/import/media_common.hpp"

namespace olvex::import::gxa {

using kelva_base::load_i16le;
using kelva_base::load_u16le;
using kelva_base::load_u32be;
using kelva_base::load_u32le;
using namespace olvex::import::media;

namespace {

OlvexError fail(std::string message) { return OlvexError::parse(std::move(message)); }
std::string frame_text(std::size_t n) { return "GXA BBMP frame " + std::to_string(n); }

}  // namespace

OlvexResult<std::vector<std::uint8_t>> decode_rle(std::span<const std::uint8_t> packed, std::size_t target) {
    std::vector<std::uint8_t> out;
    // A pair of packed bytes gives at most 128 pixels: reserve what the input can give.
    out.reserve(std::min(target, packed.size() * 64 + 128));
    const std::size_t s = packed.size();
    std::size_t j = 0;
    while (out.size() < target) {
        if (j >= s) return fail("GXA RLE compressed stream truncated");
        const std::uint8_t c = packed[j];
        if (c >= 128) {
            if (j + 1 >= s) return fail("GXA RLE repeat run missing value byte");
            const std::size_t n = std::min<std::size_t>(std::size_t(c - 128) + 1, target - out.size());
            out.insert(out.end(), n, packed[j + 1]);
            j += 2;
        } else {
            if (j + c + 2 > s) return fail("GXA RLE literal run exceeds compressed stream");
            const std::size_t n = std::min<std::size_t>(std::size_t(c) + 1, target - out.size());
            out.insert(out.end(), packed.begin() + std::ptrdiff_t(j + 1), packed.begin() + std::ptrdiff_t(j + 1 + n));
            j += std::size_t(c) + 2;
        }
    }
    return out;
}

namespace {

struct FrameJob {
    Bytes packed;  // raw indices, or the packed bytes
    std::int16_t compression = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

OlvexResult<GxaFrame> decode_frame(const FrameJob& job, const std::vector<std::uint8_t>& palette) {
    const std::size_t pixels = std::size_t(job.width) * job.height;
    GxaFrame frame;
    if (job.compression == 0) {
        frame.indices.assign(job.packed.begin(), job.packed.end());
    } else if (job.compression == 1) {
        auto decoded = decode_rle(job.packed, pixels);
        if (!decoded) return std::move(decoded).error();
        frame.indices = std::move(decoded).value();
    } else {
        auto decoded = lzhuf::decompress(job.packed, pixels);
        if (auto* text = std::get_if<std::string>(&decoded)) return fail("GXA LZHUF decompression failed: " + *text);
        frame.indices = std::move(std::get<0>(decoded));
    }
    frame.rgba.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t idx = frame.indices[i];
        if (idx == 0) continue;  // transparent whatever entry 0 holds
        frame.rgba[4 * i] = palette[3 * idx];
        frame.rgba[4 * i + 1] = palette[3 * idx + 1];
        frame.rgba[4 * i + 2] = palette[3 * idx + 2];
        frame.rgba[4 * i + 3] = 255;
    }
    frame.palette = palette;
    frame.width = job.width;
    frame.height = job.height;
    return frame;
}

OlvexResult<std::vector<GxaFrame>> decode_frames(Bytes payload, std::uint16_t count,
                                                 const std::vector<std::uint8_t>& palette) {
    // Frame lengths come from the headers alone, so the headers are walked
    // first and the pixel data decoded in parallel afterwards. The first failure
    // in frame order wins, as if the frames were read one by one.
    std::vector<FrameJob> jobs;
    std::optional<OlvexError> header_failure;
    std::size_t p = 0;
    for (std::size_t n = 0; n < count && !header_failure; ++n) {
        if (p > payload.size() || payload.size() - p < 18) {
            header_failure = fail(frame_text(n) + " header out of bounds");
            break;
        }
        const std::uint8_t* h = &payload[p];
        const auto width = load_i16le(h + 2);
        const auto height = load_i16le(h + 4);
        const auto compression = load_i16le(h + 10);
        if (width <= 0 || height <= 0) {
            header_failure = fail("GXA BBMP invalid dimensions for frame " + std::to_string(n) + ": " +
                                  std::to_string(width) + "x" + std::to_string(height));
            break;
        }
        const std::size_t pixels = std::size_t(width) * std::size_t(height);
        const std::size_t left = payload.size() - p;
        FrameJob job{{}, compression, std::uint16_t(width), std::uint16_t(height)};
        std::size_t frame_length = 0;
        if (compression == 0) {
            if (left - 18 < pixels) header_failure = fail(frame_text(n) + " raw payload out of bounds");
            else job.packed = payload.subspan(p + 18, pixels), frame_length = 18 + pixels;
        } else if (compression == 1) {
            const std::uint32_t s = left < 22 ? 0 : load_u32le(h + 18);
            if (left < 22) header_failure = fail(frame_text(n) + " RLE header out of bounds");
            else if (left - 22 < s) header_failure = fail(frame_text(n) + " RLE payload out of bounds");
            else job.packed = payload.subspan(p + 22, s), frame_length = 22 + std::size_t(s);
        } else if (compression == 2) {
            const std::uint32_t s = left < 26 ? 0 : load_u32le(h + 18);
            if (left < 26) header_failure = fail(frame_text(n) + " LZHUF header out of bounds");
            else if (left - 26 < s) header_failure = fail(frame_text(n) + " LZHUF payload out of bounds");
            else job.packed = payload.subspan(p + 26, s), frame_length = 26 + std::size_t(s);
        } else {
            header_failure = fail(frame_text(n) + " unsupported compression type " + std::to_string(compression));
        }
        if (header_failure) break;
        jobs.push_back(job);
        p += frame_length;
    }
    std::vector<std::optional<OlvexResult<GxaFrame>>> results(jobs.size());
    tbb::parallel_for(std::size_t(0), jobs.size(), [&](std::size_t n) { results[n].emplace(decode_frame(jobs[n], palette)); });
    std::vector<GxaFrame> frames;
    frames.reserve(jobs.size());
    for (auto& r : results) {
        if (!*r) return std::move(*r).error();
        frames.push_back(std::move(*r).value());
    }
    if (header_failure) return std::move(*header_failure);
    return frames;
}

}  // namespace

OlvexResult<GxaImage> parse_gxa(std::span<const std::uint8_t> data) {
    GxaImage image;
    std::uint16_t count = 0;
    std::optional<std::vector<std::uint8_t>> palette;
    std::size_t pos = 0;
    while (data.size() - pos >= 4) {
        if (tag_is(data, pos, "END ")) break;
        if (data.size() - pos - 4 < 4) return fail("GXA read_u32 out of bounds at offset " + std::to_string(pos + 4));
        const std::uint32_t length = load_u32be(&data[pos + 4]);
        const std::size_t start = pos + 8;
        std::size_t take = length;
        const bool is_bbmp = tag_is(data, pos, "BBMP");
        if (length > data.size() - start) {
            if (!is_bbmp)
                return fail("GXA section out of bounds at offset " + std::to_string(start) + " with length " +
                            std::to_string(length));
            take = data.size() - start;
        }
        const Bytes payload = data.subspan(start, take);
        if (tag_is(data, pos, "BMHD")) {
            if (payload.size() < 34)
                return fail("GXA BMHD too small: " + std::to_string(payload.size()) + " bytes (need >= 34)");
            image.name = nul_terminated_text(payload.first(22));
            const auto frames = load_i16le(&payload[32]);
            if (frames < 0) return fail("GXA BMHD negative frame count: " + std::to_string(frames));
            count = std::uint16_t(frames);
        } else if (tag_is(data, pos, "BPAL")) {
            if (payload.size() < 768)
                return fail("GXA BPAL too small: " + std::to_string(payload.size()) + " bytes (need >= 768)");
            palette.emplace(768);
            for (std::size_t i = 0; i < 768; ++i) (*palette)[i] = std::uint8_t(payload[i] << 2);
        } else if (is_bbmp) {
            if (count == 0) return fail("GXA BBMP encountered before BMHD with valid frame count");
            if (!palette) return fail("GXA BBMP encountered before BPAL palette");
            image.frames.clear();
            auto frames = decode_frames(payload, count, *palette);
            if (!frames) return std::move(frames).error();
            image.frames = std::move(frames).value();
        }
        pos = start + take;
    }
    if (image.frames.empty()) return fail("GXA contains no decoded frames");
    image.frame_count = count;
    return image;
}

}  // namespace olvex::import::gxa
