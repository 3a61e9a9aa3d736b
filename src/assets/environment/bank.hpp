#pragma once
// The directory of a texture bank (TEXQVB.nnn) and one image out of it, read
// without parsing the rest of the bank.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "formats/import/qvb.hpp"

namespace kelva_assets::environment {

struct BankEntry {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // record bytes, 13-byte header included
    std::uint16_t image = 0;
    bool operator==(const BankEntry&) const = default;
};

kelva_base::Result<std::vector<BankEntry>> read_bank_directory(std::span<const std::uint8_t> bank);
// The first image the texture-bank reader finds in the entry at `position`.
kelva_base::Result<olvex::import::qvb::QvbImage> read_bank_image(const std::vector<BankEntry>& entries,
                                                                  std::span<const std::uint8_t> bank,
                                                                  std::size_t position);

}  // namespace kelva_assets::environment
