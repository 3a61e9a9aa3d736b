#pragma once
// A forward byte stream over one file inside the CD image, for readers (the
// movie decoder) that walk a file without loading it whole.
#include <cstdint>

#include "assets/disc/image_reader.hpp"
#include "assets/disc/iso9660.hpp"
#include "assets/source/byte_stream.hpp"

namespace kelva_assets::disc {

// At most this many bytes are fetched per read call.
inline constexpr std::uint64_t kCdReadChunk = 65536;

class CdFileReader final : public source::ByteStream {
public:
    CdFileReader(CdFileExtent extent, HostImageFile image) : extent_(extent), image_(std::move(image)) {}

    kelva_base::Result<std::size_t> read(std::span<std::uint8_t> out) override;

    const CdFileExtent& extent() const { return extent_; }
    std::uint64_t position() const { return position_; }

private:
    CdFileExtent extent_;
    HostImageFile image_;
    std::uint64_t position_ = 0;
};

}  // namespace kelva_assets::disc
