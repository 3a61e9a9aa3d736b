#pragma once
// Files in the root directory of the CD image's ISO 9660 file system, read
// without unpacking the image: cooked 2048-byte sectors or raw Mode 1 2352-byte
// sectors, single-extent files only.
//
// Failures carry kind "InvalidData" for a broken image, "NotFound" for a file
// that is not there; the reader's own errors pass through unchanged.
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/disc/image_reader.hpp"
#include "base/error.hpp"

namespace kelva_assets::disc {

inline constexpr std::uint64_t kIsoBlock = 2048;
// Largest root directory read; exactly this much is accepted.
inline constexpr std::uint32_t kMaxRootDirectory = 16777216;

struct IsoImage {
    ImageReader* reader = nullptr;  // borrowed
    std::uint64_t sector_size = 0;
    std::uint64_t payload_offset = 0;
    std::uint32_t root_sector = 0;
    std::uint32_t root_size = 0;
};

struct CdFileExtent {
    std::uint64_t size = 0;
    std::uint64_t sector_size = 0;
    std::uint64_t payload_offset = 0;
    std::uint32_t start_sector = 0;
    bool operator==(const CdFileExtent&) const = default;
};

kelva_base::Result<IsoImage> open_iso_image(ImageReader& reader);
// `name` is compared ASCII case-insensitively with each identifier cut at ";".
kelva_base::Result<CdFileExtent> read_iso_directory(const IsoImage& image, std::string_view name);
// Exactly `length` bytes from `offset` of the file, fetched with one read of
// the covering sectors.
kelva_base::Result<std::vector<std::uint8_t>> cd_file_range(const CdFileExtent& extent, ImageReader& reader,
                                                            std::uint64_t offset, std::uint64_t length);

}  // namespace kelva_assets::disc
