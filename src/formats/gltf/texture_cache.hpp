#pragma once
// The texture banks and palette of one world export: images found by (bank,
// image), bank numbers without a file served by a substitute, palette indices
// turned into RGBA and PNG. Each failed look-up is recorded and reported once.
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/gltf/texture_png.hpp"
#include "formats/import/col.hpp"
#include "formats/import/qvb.hpp"

namespace olvex::gltf::texture_cache {

inline constexpr std::string_view kLogTarget = "olvex::gltf::texture_cache";

// Receives warnings (target, text). No sink means warnings are off, and their
// text is never built.
using WarningSink = std::function<void(std::string_view target, std::string_view message)>;

struct ImageKey {
    std::uint16_t bank = 0;
    std::uint8_t image = 0;
    auto operator<=>(const ImageKey&) const = default;
};

struct PngTexture {
    std::vector<std::uint8_t> png;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool has_transparency = false;
};

using TextureBank = olvex::import::qvb::TextureBank;

class TextureCache {
public:
    // Banks that fail to parse are left out, each with one warning.
    TextureCache(const std::map<std::uint16_t, std::span<const std::uint8_t>>& banks,
                 const olvex::import::col::ColPalette& palette, WarningSink warnings = {});

    std::optional<std::size_t> find_image(std::uint16_t bank, std::uint8_t image);
    // Valid only with an index find_image gave for the same bank.
    const TextureImage& image_at(std::uint16_t bank, std::size_t index) const;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> image_dimensions(std::uint16_t bank, std::uint8_t image);
    std::optional<float> texture_scale(std::uint16_t bank, std::uint8_t image);
    struct Rgba {
        std::vector<std::uint8_t> pixels;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
    };
    std::optional<Rgba> image_rgba(std::uint16_t bank, std::uint8_t image);
    // Frame 0 is the main frame; rows come out top first.
    std::optional<std::vector<std::uint8_t>> frame_rgba(const TextureImage& image, std::size_t frame) const;
    std::optional<std::vector<std::uint8_t>> frame_rgba_opaque(const TextureImage& image, std::size_t frame) const;
    std::optional<PngTexture> encode_png(std::uint16_t bank, std::uint8_t image, bool optimize_png);
    // The bank whose file supplies `bank` (itself when nothing substitutes).
    std::uint16_t source_bank(std::uint16_t bank) const;
    bool resolve_bank(std::uint16_t bank, std::uint8_t image);
    void record_failure(std::uint16_t bank, std::uint8_t image, std::string message);

    // Images a scene used, with the first use's text ("model texture",
    // "terrain texture" or "flat sprite"); kept for the export's audit.
    void note_reference(std::uint16_t bank, std::uint8_t image, std::string_view referrer);
    const std::map<ImageKey, std::string>& referenced_images() const { return referenced_; }

    const std::map<ImageKey, std::string>& failures() const { return failures_; }
    const std::set<std::uint16_t>& loaded() const { return loaded_; }
    const Palette& palette() const { return palette_; }
    std::array<std::uint8_t, 3> key_colour() const { return {palette_[0], palette_[1], palette_[2]}; }

private:
    void warn(const std::function<std::string()>& text) const;
    std::optional<PngTexture> encode_png_uncached(std::uint16_t bank, std::uint8_t image, bool optimize_png);

    // A substituted number shares its substitute's list.
    std::unordered_map<std::uint16_t, std::shared_ptr<const TextureBank>> images_;
    std::set<std::uint16_t> loaded_;
    std::set<std::pair<std::uint16_t, std::uint16_t>> reported_remaps_;
    std::map<ImageKey, std::string> failures_;
    std::map<ImageKey, std::string> referenced_;
    std::map<std::tuple<std::uint16_t, std::uint8_t, bool>, PngTexture> pngs_;
    Palette palette_{};
    WarningSink warnings_;
};

// PNG of width x height RGBA pixels: `optimize_png` selects the encoder's
// default level with adaptive filters, else its fast level without filters.
std::optional<std::vector<std::uint8_t>> encode_rgba_png(std::uint32_t width, std::uint32_t height,
                                                         std::span<const std::uint8_t> rgba, bool optimize_png);

}  // namespace olvex::gltf::texture_cache
