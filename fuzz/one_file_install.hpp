#pragma once
// An install of one file held in memory, for the targets that read through
// the install's ranged reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/source/original_source.hpp"

namespace kelva_fuzz {

class OneFileInstall final : public kelva_assets::source::OriginalSource {
public:
    OneFileInstall(std::string name, std::vector<std::uint8_t> content) : content_(std::move(content)) {
        entries_.push_back({std::move(name), "memory", content_.size()});
    }
    const std::vector<kelva_assets::source::SourceEntry>& index() const override { return entries_; }
    kelva_base::Result<kelva_assets::source::ByteBuffer> read_range(std::string_view name, std::uint64_t offset,
                                                                    std::uint64_t length) const override {
        KELVA_TRY_ASSIGN(const auto* entry, entry_for_range(name, offset, length));
        (void)entry;
        return kelva_assets::source::ByteBuffer(content_.begin() + static_cast<std::ptrdiff_t>(offset),
                                                content_.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }

private:
    std::vector<std::uint8_t> content_;
    std::vector<kelva_assets::source::SourceEntry> entries_;
};

}  // namespace kelva_fuzz
