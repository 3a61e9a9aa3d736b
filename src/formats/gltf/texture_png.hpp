#pragma once
// Texture-bank image frames to RGBA and to PNG pictures for the texture cache.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/import/qvb.hpp"

namespace olvex::gltf::texture_cache {

using olvex::import::qvb::Palette;
using TextureImage = olvex::import::qvb::QvbImage;
using Frames = std::vector<std::vector<std::uint8_t>>;

// Width × height RGBA pixels of `indices`: index 0 has alpha 0, others 255;
// colours from `palette`, else the image's own, else grey.
std::vector<std::uint8_t> indexed_frame_to_rgba(const TextureImage& image, std::span<const std::uint8_t> indices,
                                                const Palette* palette);
// The rows (width × 4 bytes each) in reverse order; width 0 returns the input.
std::vector<std::uint8_t> flip_rows(std::span<const std::uint8_t> rgba, std::uint32_t width);
// Frame 0 is the main frame, frame k the further frame k - 1. Rows reversed,
// every pixel opaque, formerly transparent pixels painted with palette entry 0.
std::optional<std::vector<std::uint8_t>> opaque_frame_to_rgba(const Palette* cache_palette, const TextureImage& image,
                                                              std::size_t frame);
// A deterministic PNG of width × height RGBA pixels; nothing for a zero side or
// a byte count other than width × height × 4.
std::optional<std::vector<std::uint8_t>> encode_png(std::uint32_t width, std::uint32_t height,
                                                    std::span<const std::uint8_t> rgba, bool fast);
// One PNG per frame first .. end - 1, or nothing when any frame fails.
std::optional<Frames> encode_texture_frames(const TextureImage& image, bool opaque, const Palette* bank_palette,
                                            bool fast, std::size_t first, std::size_t end);

}  // namespace olvex::gltf::texture_cache
