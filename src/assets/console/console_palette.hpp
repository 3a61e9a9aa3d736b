#pragma once
// A world palette as the console draws with it: the 256 colours and, for each
// of the console's 16 interface colours, the palette entry standing for it.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/json_record.hpp"

namespace kelva_assets::console {

using Rgb8 = std::array<std::uint8_t, 3>;

struct ConsolePalette {
    std::vector<Rgb8> colors;
    std::array<std::uint8_t, 16> gui{};
    bool operator==(const ConsolePalette&) const = default;
};

// Slot 0 is index 0; each other slot takes the entry (1 to 255) that best
// matches its fixed 6-bit target.
std::array<std::uint8_t, 16> console_gui_colours(std::span<const Rgb8, 256> palette);

}  // namespace kelva_assets::console

template <>
struct kelva_base::json::Record<kelva_assets::console::ConsolePalette> {
    using T = kelva_assets::console::ConsolePalette;
    static constexpr std::string_view name = "ConsolePalette";
    static constexpr auto fields = std::make_tuple(field("colors", &T::colors), field("gui", &T::gui));
};
