#pragma once
// One install file read through ranged reads of its source, one aligned 1 MiB
// window at a time, so that a directory walk of a disc image touches only the
// windows it needs.
#include <cstdint>
#include <string>

#include "assets/source/byte_stream.hpp"
#include "assets/source/original_source.hpp"

namespace kelva_assets::source {

inline constexpr std::uint64_t kRangeWindow = 1048576;

class OriginalRangeReader final : public ByteStream {
public:
    OriginalRangeReader(const OriginalSource& source, std::string name, std::uint64_t end, bool chunked = true)
        : source_(&source), name_(std::move(name)), end_(end), chunked_(chunked) {}

    kelva_base::Result<std::size_t> read(std::span<std::uint8_t> out) override;

    const std::string& name() const { return name_; }
    std::uint64_t size() const { return end_; }
    std::uint64_t position() const { return position_; }
    // Any value; a read past the end returns 0.
    void set_position(std::uint64_t position) { position_ = position; }
    std::uint64_t window_start() const { return window_start_; }
    std::uint64_t window_size() const { return window_.size(); }

private:
    const OriginalSource* source_;
    std::string name_;
    std::uint64_t end_;
    std::uint64_t position_ = 0;
    std::uint64_t window_start_ = 0;
    ByteBuffer window_;
    bool chunked_;
};

// A chunked reader at position 0 over the first entry whose name equals
// `name` with A-Z folded; "missing original file {}" when there is none.
kelva_base::Result<OriginalRangeReader> open_original_range_reader(const OriginalSource& source, std::string_view name);

}  // namespace kelva_assets::source
