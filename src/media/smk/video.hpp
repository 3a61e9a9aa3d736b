#pragma once
// The palette chunk and the video chunk of a frame: both repaint the
// decoder's palette and image in place.
#include <array>
#include <cstdint>
#include <span>

#include "media/smk/bits.hpp"

namespace smk {

using Palette = std::array<std::uint8_t, 768>;

// The four video trees, in the header's order.
struct VideoTrees {
    HuffTree16 mono_map;
    HuffTree16 mono_colours;
    HuffTree16 full;
    HuffTree16 type;
};

// A 6-bit component widened to 8 bits, its two top bits copied into the low two.
constexpr std::uint8_t scale_component(std::uint32_t c) { return std::uint8_t((c << 2) | (c >> 4)); }

// Blocks per run, by the type value's 6-bit run code.
constexpr std::uint32_t run_length(std::uint32_t code) {
    constexpr std::uint32_t long_runs[5] = {128, 256, 512, 1024, 2048};
    return code < 59 ? code + 1 : long_runs[code - 59];
}

// `chunk` is the palette chunk without its size byte. Entries written before
// a failure stay written.
Status decode_palette(Palette& palette, std::span<const std::uint8_t> chunk);

// Paints the 4x4 blocks the chunk names; blocks painted before a failure stay.
// Width and height are multiples of 4 (the header refuses others).
Status decode_video(VideoTrees& trees, std::span<std::uint8_t> image, std::uint32_t width, std::uint32_t height,
                    char version, std::span<const std::uint8_t> chunk);

}  // namespace smk
