#include "assets/disc/cd_file_reader.hpp"

#include <algorithm>
#include <cstring>

namespace kelva_assets::disc {

kelva_base::Result<std::size_t> CdFileReader::read(std::span<std::uint8_t> out) {
    const std::uint64_t left = extent_.size > position_ ? extent_.size - position_ : 0;
    const std::uint64_t k = std::min<std::uint64_t>({out.size(), left, kCdReadChunk});
    if (k == 0) return std::size_t{0};
    KELVA_TRY_ASSIGN(std::vector<std::uint8_t> bytes, cd_file_range(extent_, image_, position_, k));
    std::memcpy(out.data(), bytes.data(), bytes.size());
    position_ += k;
    return static_cast<std::size_t>(k);
}

}  // namespace kelva_assets::disc
