#include "assets/environment/bank.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstring>

#include "base/bytes.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/lossy_text.hpp"

namespace kelva_assets::environment {

using kelva_base::Error;
using kelva_base::Result;

namespace {

constexpr std::size_t kHeader = 13;

// The image number sits after a three-letter prefix ("TEX12"); anything else is 0.
std::uint16_t image_index(std::string_view name) {
    if (name.size() <= 3) return 0;
    const auto value = olvex::import::ini_text::parse_decimal(name.substr(3), 0, 65535);
    return value ? static_cast<std::uint16_t>(*value) : 0;
}

}  // namespace

Result<std::vector<BankEntry>> read_bank_directory(std::span<const std::uint8_t> bank) {
    kelva_base::ByteReader reader(bank);
    KELVA_TRY(reader.bytes(4));
    if (std::memcmp(bank.data(), "QVBF", 4) == 0 || std::memcmp(bank.data(), "IFHD", 4) == 0)
        return std::vector<BankEntry>{BankEntry{"", 0, bank.size(), 0}};
    std::vector<BankEntry> entries;
    std::size_t at = 0;
    while (bank.size() - at > 12) {
        const auto header = bank.subspan(at, kHeader);
        if (std::memcmp(header.data(), "END ", 4) == 0) {
            at += 8;
            continue;
        }
        if (std::all_of(header.begin(), header.end(), [](std::uint8_t b) { return b == 0; })) break;
        std::string name = olvex::import::lossy::utf8_trim_nul(header.first(9));
        const std::uint64_t size = std::uint64_t{header[9]} | std::uint64_t{header[10]} << 8 |
                                   std::uint64_t{header[11]} << 16 | std::uint64_t{header[12]} << 24;
        if (bank.size() - at < size + kHeader)
            return Error(fmt::format("QVB record {}: payload exceeds file length", name));
        const std::uint16_t image = image_index(name);
        entries.push_back(BankEntry{std::move(name), at, size + kHeader, image});
        at += static_cast<std::size_t>(size + kHeader);
    }
    return entries;
}

Result<olvex::import::qvb::QvbImage> read_bank_image(const std::vector<BankEntry>& entries,
                                                     std::span<const std::uint8_t> bank, std::size_t position) {
    if (position >= entries.size()) return Error(fmt::format("QVB image {} missing", position));
    const BankEntry& entry = entries[position];
    kelva_base::ByteReader reader(bank);
    KELVA_TRY(reader.seek(static_cast<std::size_t>(entry.offset)));
    KELVA_TRY_ASSIGN(auto record, reader.bytes(static_cast<std::size_t>(entry.length)));
    auto parsed = olvex::import::qvb::parse_qvb(record);
    if (!parsed) return parsed.error().to_error();
    if (parsed->empty()) return Error(fmt::format("QVB image {}: empty record", position));
    return std::move(parsed->front());
}

}  // namespace kelva_assets::environment
