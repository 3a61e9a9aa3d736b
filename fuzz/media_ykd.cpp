// Dialogue files, whole and through the footer and index steps.
#include <cstddef>
#include <cstdint>

#include "formats/import/ykd.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes{data, size};
    (void)olvex::import::ykd::parse_ykd(bytes);
    if (auto footer = olvex::import::ykd::parse_ykd_footer(bytes)) {
        if (auto index = olvex::import::ykd::parse_ykd_index(bytes, footer->index_offset, footer->entry_count, size))
            for (const auto& e : *index) (void)olvex::import::ykd::parse_ykd_entry(e.label, bytes.subspan(e.offset, e.length));
    }
    return 0;
}
