#include "formats/gltf/texture_cache.hpp"

#include <fmt/format.h>

#include "formats/import/original_registry/original_registry.hpp"

namespace olvex::gltf::texture_cache {

TextureCache::TextureCache(const std::map<std::uint16_t, std::span<const std::uint8_t>>& banks,
                           const olvex::import::col::ColPalette& palette, WarningSink warnings)
    : palette_(palette.flat()), warnings_(std::move(warnings)) {
    for (const auto& entry : banks) {
        const std::uint16_t number = entry.first;
        auto parsed = olvex::import::qvb::parse_qvb(entry.second);
        if (!parsed) {
            warn([&] { return fmt::format("Failed to parse pre-loaded TEXQVB.{:03}: {}", number, parsed.error().message()); });
            continue;
        }
        images_[number] = std::make_shared<const TextureBank>(std::move(*parsed));
        loaded_.insert(number);
    }
}

void TextureCache::warn(const std::function<std::string()>& text) const {
    if (warnings_) warnings_(kLogTarget, text());
}

std::uint16_t TextureCache::source_bank(std::uint16_t bank) const {
    return olvex::import::original_registry::resolve_installed_bank(bank, loaded_);
}

bool TextureCache::resolve_bank(std::uint16_t bank, std::uint8_t image) {
    if (images_.contains(bank)) return true;
    const std::uint16_t substitute = source_bank(bank);
    if (substitute == bank || !loaded_.contains(substitute)) {
        record_failure(bank, image, "file not found or unreadable");
        return false;
    }
    images_[bank] = images_.at(substitute);
    if (reported_remaps_.insert({bank, substitute}).second)
        warn([&] { return fmt::format("Remapped TEXQVB id {} -> {} for texture lookup", bank, substitute); });
    return true;
}

std::optional<std::size_t> TextureCache::find_image(std::uint16_t bank, std::uint8_t image) {
    if (!resolve_bank(bank, image)) return std::nullopt;
    const TextureBank& list = *images_.at(bank);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].image_number == image) return i;
    record_failure(bank, image, "image id not present in texture bank");
    return std::nullopt;
}

const TextureImage& TextureCache::image_at(std::uint16_t bank, std::size_t index) const {
    return (*images_.at(bank))[index];
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> TextureCache::image_dimensions(std::uint16_t bank,
                                                                                     std::uint8_t image) {
    const auto index = find_image(bank, image);
    if (!index) return std::nullopt;
    const TextureImage& record = image_at(bank, *index);
    return std::pair{record.width, record.height};
}

std::optional<float> TextureCache::texture_scale(std::uint16_t bank, std::uint8_t image) {
    const auto index = find_image(bank, image);
    if (!index) return std::nullopt;
    const std::uint16_t stored = image_at(bank, *index).texture_scale;
    return stored == 0 ? 1.0f : float(stored) / 256.0f;
}

std::optional<std::vector<std::uint8_t>> TextureCache::frame_rgba(const TextureImage& image, std::size_t frame) const {
    std::span<const std::uint8_t> indices;
    if (frame == 0) {
        indices = image.pixels;
    } else if (frame - 1 < image.frames.size()) {
        indices = image.frames[frame - 1];
    } else {
        return std::nullopt;
    }
    return flip_rows(indexed_frame_to_rgba(image, indices, &palette_), image.width);
}

std::optional<std::vector<std::uint8_t>> TextureCache::frame_rgba_opaque(const TextureImage& image,
                                                                         std::size_t frame) const {
    return opaque_frame_to_rgba(&palette_, image, frame);
}

std::optional<TextureCache::Rgba> TextureCache::image_rgba(std::uint16_t bank, std::uint8_t image) {
    const auto index = find_image(bank, image);
    if (!index) return std::nullopt;
    const TextureImage& record = image_at(bank, *index);
    auto pixels = frame_rgba(record, 0);
    if (!pixels) return std::nullopt;
    return Rgba{std::move(*pixels), record.width, record.height};
}

std::optional<PngTexture> TextureCache::encode_png(std::uint16_t bank, std::uint8_t image, bool optimize_png) {
    // Every model of one export that shows an image shares one encoding of it.
    const auto key = std::make_tuple(bank, image, optimize_png);
    if (const auto found = pngs_.find(key); found != pngs_.end()) return found->second;
    auto encoded = encode_png_uncached(bank, image, optimize_png);
    if (encoded) pngs_.emplace(key, *encoded);
    return encoded;
}

std::optional<PngTexture> TextureCache::encode_png_uncached(std::uint16_t bank, std::uint8_t image,
                                                            bool optimize_png) {
    auto rgba = image_rgba(bank, image);
    if (!rgba) return std::nullopt;
    bool transparent = false;
    for (std::size_t i = 3; i < rgba->pixels.size(); i += 4)
        if (rgba->pixels[i] == 0) {
            transparent = true;
            break;
        }
    auto png = encode_rgba_png(rgba->width, rgba->height, rgba->pixels, optimize_png);
    if (!png) {
        record_failure(bank, image, "failed to encode PNG (invalid image dimensions or pixel data)");
        return std::nullopt;
    }
    return PngTexture{std::move(*png), rgba->width, rgba->height, transparent};
}

void TextureCache::record_failure(std::uint16_t bank, std::uint8_t image, std::string message) {
    const auto inserted = failures_.emplace(ImageKey{bank, image}, std::move(message));
    if (!inserted.second) return;
    const auto it = inserted.first;
    warn([&] {
        return fmt::format("Texture lookup failed for {}.{:03} image {}: {}; using white fallback material", "TEXQVB",
                           bank, image, it->second);
    });
}

void TextureCache::note_reference(std::uint16_t bank, std::uint8_t image, std::string_view referrer) {
    referenced_.emplace(ImageKey{bank, image}, std::string(referrer));
}

std::optional<std::vector<std::uint8_t>> encode_rgba_png(std::uint32_t width, std::uint32_t height,
                                                         std::span<const std::uint8_t> rgba, bool optimize_png) {
    return encode_png(width, height, rgba, !optimize_png);
}

}  // namespace olvex::gltf::texture_cache
