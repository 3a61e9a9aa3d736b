#include "formats/import/anm.hpp"

#include <algorithm>
#include <cstring>

#include "base/bytes.hpp"
#include "formats/import/lbm.hpp"
#include "formats/import/media_common.hpp"

namespace olvex::import::anm {

using kelva_base::load_u16le;
using kelva_base::load_u32le;
using namespace olvex::import::media;

namespace {
OlvexError fail(const char* message) { return OlvexError::parse(message); }
}  // namespace

std::optional<OlvexError> apply_record(std::span<const std::uint8_t> rec, std::span<std::uint8_t> canvas) {
    const std::size_t z = rec.size();
    const std::size_t s = canvas.size();
    if (z < 7 || rec[0] != 0x42 || rec[1] != 0) return fail("ANM: unsupported bitmap record");
    std::size_t p = 4, d = 0;
    enum class Op { Dump, Run, Skip };
    while (true) {
        const std::uint8_t c = rec[p];
        Op op;
        std::size_t count = 0, data = 0;
        if (c == 128) {
            if (p + 3 > z) return fail("ANM: truncated long operation");
            const std::uint16_t w = load_u16le(&rec[p + 1]);
            data = p + 3;
            if (w == 0) return std::nullopt;
            if (w == 0x8000) return fail("ANM: invalid long operation");
            if (w == 0x4000 || w == 0xC000) {
                p = data;
                if (p >= z) return fail("ANM: missing record terminator");
                continue;
            }
            if (w < 0x8000) {
                op = Op::Skip;
                count = w & 0x7FFF;
            } else if (w < 0xC000) {
                op = Op::Dump;
                count = w & 0x3FFF;
            } else {
                op = Op::Run;
                count = w & 0x3FFF;
            }
        } else if (c == 0) {
            if (p + 1 >= z) return fail("ANM: truncated short run");
            op = Op::Run;
            count = rec[p + 1];
            data = p + 2;
        } else if (c < 128) {
            op = Op::Dump;
            count = c;
            data = p + 1;
        } else {
            op = Op::Skip;
            count = c - 128u;
            data = p + 1;
        }
        if (d + count > s) return fail("ANM: operation exceeds frame bounds");
        std::size_t next = data;
        if (op == Op::Dump) {
            if (data + count > z) return fail("ANM: truncated literal data");
            std::memcpy(canvas.data() + d, rec.data() + data, count);
            next = data + count;
        } else if (op == Op::Run) {
            if (data >= z) return fail("ANM: missing run value");
            std::memset(canvas.data() + d, rec[data], count);
            next = data + 1;
        }
        d += count;
        p = next;
        if (p >= z) return fail("ANM: missing record terminator");
    }
}

OlvexResult<AnmAnimation> parse_anm(std::span<const std::uint8_t> data) {
    if (data.size() < 1280 || !tag_is(data, 0, "LPF ") || !tag_is(data, 16, "ANIM"))
        return fail("ANM: invalid or truncated LPF header");
    const std::uint8_t* h = data.data();
    const std::uint16_t page_count = load_u16le(h + 6);
    const bool layout_ok = load_u16le(h + 4) == 256 && page_count >= 1 && page_count <= 256 && h[24] == 0 &&
                           h[26] <= 1 && h[27] <= 1 && h[28] == 0 && h[29] == 1 && h[30] == 0 && h[31] == 1;
    if (!layout_ok) return fail("ANM: unsupported LPF layout or codec");
    const std::uint16_t width = load_u16le(h + 20), height = load_u16le(h + 22);
    auto pixels = lbm::image_pixel_count(width, height);
    if (!pixels) return std::move(pixels).error();
    const std::uint64_t size = *pixels;
    const std::uint32_t records = load_u32le(h + 8);
    const std::uint32_t ring = h[26];
    const std::uint64_t frames = records >= ring ? records - ring : 0;
    if (records < ring || frames < 1 || frames > data.size() / 7 || frames > 268435456ull / size)
        return fail("ANM: invalid or excessive frame count");
    AnmAnimation anim;
    anim.frame_rate = load_u16le(h + 68);
    if (anim.frame_rate == 0) return fail("ANM: zero frame rate");
    const std::size_t table = load_u16le(h + 14);
    if (table < 1280) return fail("ANM: page table overlaps palette");
    if (data.size() < table + 1536) return fail("ANM: truncated page table");
    anim.declared_frames = load_u32le(h + 64);
    anim.ring_valid = h[27] == 1;

    // records ≤ file length / 7 + 1, so the slots are bounded by the input size.
    std::vector<std::optional<std::span<const std::uint8_t>>> slots(records);
    for (std::size_t j = 0; j < page_count; ++j) {
        const std::uint8_t* entry = h + table + 6 * j;
        const std::uint16_t base = load_u16le(entry), n = load_u16le(entry + 2), bytes = load_u16le(entry + 4);
        if (n == 0 || n >= 16384) return fail("ANM: empty page or split record");
        if (std::uint64_t(base) + n > records) return fail("ANM: page record range outside index");
        const std::size_t used = 8 + 2 * std::size_t(n) + bytes;
        if (used > 65536) return fail("ANM: page exceeds 64 KiB");
        const std::uint64_t start = table + 1536 + 65536ull * j;
        if (start + used > data.size()) return fail("ANM: truncated page");
        const std::uint8_t* page = h + start;
        if (std::memcmp(page, entry, 6) != 0) return fail("ANM: page header disagrees with table");
        std::size_t o = 8 + 2 * std::size_t(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t z = load_u16le(page + 8 + 2 * k);
            if (z < 7 || o + z > used) return fail("ANM: truncated bitmap record");
            auto& slot = slots[base + k];
            if (slot) return fail("ANM: overlapping record ranges");
            slot = data.subspan(std::size_t(start + o), z);
            o += z;
        }
        if (o != used) return fail("ANM: page size disagrees with record sizes");
        anim.pages.push_back({base, n, bytes});
    }
    anim.records.reserve(records);
    for (const auto& slot : slots) {
        if (!slot) return fail("ANM: missing record");
        anim.records.push_back(*slot);
    }
    std::vector<std::uint8_t> palette(768);
    for (std::size_t i = 0; i < 256; ++i) {
        palette[3 * i] = h[256 + 4 * i + 2];
        palette[3 * i + 1] = h[256 + 4 * i + 1];
        palette[3 * i + 2] = h[256 + 4 * i];
    }
    // frames × size ≤ 2^28 by the frame-count check above.
    std::vector<std::uint8_t> canvas(size, 0);
    anim.frames.reserve(frames);
    for (std::size_t r = 0; r < frames; ++r) {
        if (auto err = apply_record(anim.records[r], canvas)) return *err;
        anim.frames.push_back({canvas, palette, width, height});
    }
    if (ring == 1) {
        anim.ring_record = anim.records.back();
        if (anim.ring_valid)
            if (auto err = apply_record(*anim.ring_record, canvas)) return *err;
    }
    return anim;
}

}  // namespace olvex::import::anm
