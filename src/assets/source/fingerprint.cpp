#include "assets/source/fingerprint.hpp"

#include "assets/source/cache_output.hpp"
#include "assets/source/original_source.hpp"

namespace kelva_assets::source {

void InputFingerprint::u64(std::uint64_t value) {
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    hasher_.update(kelva_base::Bytes(b, 8));
}

void InputFingerprint::u32(std::uint32_t value) {
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    hasher_.update(kelva_base::Bytes(b, 4));
}

void InputFingerprint::bytes(kelva_base::Bytes data) {
    u64(data.size());
    hasher_.update(data);
}

void InputFingerprint::text(std::string_view value) {
    static constexpr std::uint8_t kEnd = 0xFF;
    hasher_.update(kelva_base::as_bytes(value));
    hasher_.update(kelva_base::Bytes(&kEnd, 1));
}

void InputFingerprint::optional_bytes(const std::optional<std::vector<std::uint8_t>>& data) {
    u64(data ? 1 : 0);
    if (data) bytes(*data);
}

void InputFingerprint::byte_list(std::span<const std::vector<std::uint8_t>> list) {
    u64(list.size());
    for (const auto& element : list) bytes(element);
}

void InputFingerprint::bank_map(const std::map<std::uint16_t, std::vector<std::uint8_t>>& banks) {
    u64(banks.size());
    for (const auto& [key, value] : banks) {
        const std::uint8_t k[2] = {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8)};
        hasher_.update(kelva_base::Bytes(k, 2));
        bytes(value);
    }
}

kelva_base::Result<bool> shared_export_up_to_date(ExportOutput& output, std::string_view folder,
                                                  std::string_view fingerprint,
                                                  std::span<const std::string_view> documents) {
    const std::string prefix = folder.empty() ? std::string() : std::string(folder) + "/";
    const std::string stamp = prefix + "source.txt";
    if (text_from_bytes(output.read(stamp)) == std::optional<std::string>(fingerprint)) {
        bool all = true;
        for (std::string_view doc : documents) all = all && output.exists(prefix + std::string(doc));
        if (all) return true;
    }
    KELVA_TRY(output.remove(stamp));
    return false;
}

}  // namespace kelva_assets::source
