#pragma once
// Input fingerprints of the shared exports: SipHash-1-3 under zero keys over
// the inputs fed field by field, written as unsigned decimal text. An export
// whose stored fingerprint matches and whose documents exist is skipped.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/siphash.hpp"

namespace kelva_assets::source {

class ExportOutput;

class InputFingerprint {
public:
    void u32(std::uint32_t value);
    // Length as u64 LE, then the bytes.
    void bytes(kelva_base::Bytes data);
    // UTF-8 bytes, then 0xFF; no length.
    void text(std::string_view value);
    // Presence as u64 LE (0 or 1), then the bytes when present.
    void optional_bytes(const std::optional<std::vector<std::uint8_t>>& data);
    void byte_list(std::span<const std::vector<std::uint8_t>> list);
    // Count as u64 LE, then per entry in key order: key u16 LE, value as bytes.
    void bank_map(const std::map<std::uint16_t, std::vector<std::uint8_t>>& banks);

    std::uint64_t value() const { return hasher_.finish(); }
    std::string decimal() const { return std::to_string(value()); }

private:
    void u64(std::uint64_t value);
    kelva_base::SipHasher13 hasher_{0, 0};
};

// The decimal fingerprint of a record that feeds its fields in declaration
// order through `void feed(InputFingerprint&) const`.
template <class Inputs>
std::string fingerprint_text(const Inputs& inputs) {
    InputFingerprint f;
    inputs.feed(f);
    return f.decimal();
}

// The skip rule of a shared export, run after every input was read and
// checked: true when "{folder}/source.txt" holds exactly `fingerprint` and
// every named document exists (nothing to do). Otherwise the stale
// "source.txt" is removed before anything is written, and false returned;
// the export writes its outputs and then "source.txt" last.
kelva_base::Result<bool> shared_export_up_to_date(ExportOutput& output, std::string_view folder,
                                                  std::string_view fingerprint,
                                                  std::span<const std::string_view> documents);

}  // namespace kelva_assets::source
