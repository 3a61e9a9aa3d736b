// The artwork exports' text and section readers: the HUD's INI text reader,
// the credits lines and the paper palette walk. The first byte picks one.
#include <cstddef>
#include <cstdint>

#include "assets/hud_export/inventory.hpp"
#include "assets/logbook/logbook.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const kelva_base::Bytes rest(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            auto ini = kelva_assets::hud_export::read_ini_text(rest, "ITEM.INI");
            if (ini)
                for (const auto& [key, value] : *ini)
                    for (char c : key.first + key.second)
                        if (c >= 'A' && c <= 'Z') __builtin_trap();  // folded
            break;
        }
        case 1: {
            const auto lines = kelva_assets::logbook::parse_credits(rest);
            if (lines.empty() || lines.size() > 2000) __builtin_trap();
            break;
        }
        default: (void)kelva_assets::logbook::paper_palette(rest); break;
    }
    return 0;
}
