#include "formats/import/wld.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "base/bytes.hpp"

namespace olvex::import::wld {

namespace {

using Bytes = std::span<const std::uint8_t>;

OlvexResult<std::uint32_t> read_word(Bytes bytes, std::size_t offset) {
    if (!kelva_base::fits(bytes, offset, 4))
        return OlvexError::parse("WLD read out of bounds at offset " + std::to_string(offset));
    return kelva_base::load_u32le(bytes.data() + offset);
}

std::optional<OlvexError> read_block(Bytes bytes, std::size_t offset, std::uint8_t* out, std::size_t n) {
    if (!kelva_base::fits(bytes, offset, n))
        return OlvexError::parse("WLD read out of bounds at offset " + std::to_string(offset) + " for " +
                                 std::to_string(n) + " bytes");
    std::copy_n(bytes.data() + offset, n, out);
    return std::nullopt;
}

}  // namespace

OlvexResult<WldFile> parse_wld(Bytes bytes) {
    constexpr std::size_t minimum = kHeaderSize + kTrailerSize;
    if (bytes.size() < minimum)
        return OlvexError::parse("WLD file too small: " + std::to_string(bytes.size()) + " bytes (minimum " +
                                 std::to_string(minimum) + ")");
    WldFile file;
    for (std::size_t n = 0; n < kHeaderWords; ++n) {
        auto word = read_word(bytes, 4 * n);
        if (!word) return std::move(word).error();
        file.header[n] = *word;
    }
    if (file.header[36] != kHeaderSize)
        return OlvexError::parse("WLD section0 offset mismatch: expected " + std::to_string(kHeaderSize) +
                                 ", found " + std::to_string(file.header[36]));
    if (file.header[6] != kSectionHeaderSize)
        return OlvexError::parse("WLD section-header-size mismatch: expected " + std::to_string(kSectionHeaderSize) +
                                 ", found " + std::to_string(file.header[6]));

    std::array<std::size_t, 4> starts{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t start = file.header[36 + i];
        const std::size_t end = i < 3 ? std::size_t(file.header[37 + i]) : bytes.size() - kTrailerSize;
        if (i >= 1 && start >= bytes.size())
            return OlvexError::parse("WLD section " + std::to_string(i) + " offset out of range: " +
                                     std::to_string(start));
        if (end <= start)
            return OlvexError::parse("WLD section offsets are not strictly increasing at index " + std::to_string(i) +
                                     ": " + std::to_string(start) + " >= " + std::to_string(end));
        if (end - start < kSectionSize)
            return OlvexError::parse("WLD section " + std::to_string(i) + " too small: " +
                                     std::to_string(end - start) + " bytes (minimum " + std::to_string(kSectionSize) +
                                     ")");
        starts[i] = start;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        WldSection& section = file.sections[i];
        if (auto r = read_block(bytes, starts[i], section.header.data(), kSectionHeaderSize); r)
            return std::move(*r);
        for (std::size_t k = 0; k < 4; ++k) {
            section.planes[k].resize(kPlaneSize);
            if (auto r = read_block(bytes, starts[i] + kSectionHeaderSize + kPlaneSize * k, section.planes[k].data(),
                                    kPlaneSize);
                r)
                return std::move(*r);
        }
    }
    if (auto r = read_block(bytes, bytes.size() - kTrailerSize, file.trailer.data(), kTrailerSize); r)
        return std::move(*r);
    return file;
}

OlvexResult<std::vector<std::uint8_t>> wld_plane(const WldFile& file, std::size_t index) {
    if (index > 3)
        return OlvexError::parse("WLD map index out of range: " + std::to_string(index) + " (expected 0..3)");
    constexpr std::size_t side = 128;
    std::vector<std::uint8_t> grid(kGridSide * kGridSide, 0);
    for (std::size_t q = 0; q < 4; ++q) {
        const auto& plane = file.sections[q].planes[index];
        if (plane.size() < kPlaneSize) continue;  // a record built by hand may hold short planes
        const std::size_t row0 = q >= 2 ? side : 0;
        const std::size_t col0 = (q & 1) ? side : 0;
        for (std::size_t r = 0; r < side; ++r)
            std::copy_n(plane.data() + r * side, side, grid.data() + (row0 + r) * kGridSide + col0);
    }
    return grid;
}

}  // namespace olvex::import::wld
