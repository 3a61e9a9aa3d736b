#include "assets/source/range_reader.hpp"

#include <algorithm>
#include <cstring>

using kelva_base::Error;
using kelva_base::Result;

namespace kelva_assets::source {

Result<std::size_t> OriginalRangeReader::read(std::span<std::uint8_t> out) {
    if (position_ >= end_ || out.empty()) return std::size_t{0};
    if (position_ < window_start_ || position_ - window_start_ >= window_.size()) {
        const std::uint64_t start = chunked_ ? position_ / kRangeWindow * kRangeWindow : position_;
        const std::uint64_t want = std::min<std::uint64_t>(chunked_ ? kRangeWindow : out.size(), end_ - start);
        // A failed fetch leaves the window and the position as they were.
        KELVA_TRY_ASSIGN(ByteBuffer fetched, source_->read_range(name_, start, want));
        window_ = std::move(fetched);
        window_start_ = start;
        if (window_.size() != want) return Error("truncated original-file range");
    }
    const std::uint64_t offset = position_ - window_start_;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), window_.size() - offset));
    std::memcpy(out.data(), window_.data() + offset, n);
    position_ += n;
    return n;
}

Result<OriginalRangeReader> open_original_range_reader(const OriginalSource& source, std::string_view name) {
    const SourceEntry* entry = find_entry(source.index(), name);
    if (!entry) return Error("missing original file " + std::string(name));
    return OriginalRangeReader(source, entry->name, entry->size);
}

}  // namespace kelva_assets::source
