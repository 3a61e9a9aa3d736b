// Materials of the scene builder: one per material key, textures from the
// texture cache shared through the builder's caches.
#include <fmt/format.h>

#include "base/json.hpp"
#include "formats/gltf/builder.hpp"

namespace olvex::gltf::builder {

namespace {

Material textured_material(std::uint32_t texture, bool masked) {
    Material m;
    m.texture = texture;
    m.masked = masked;
    return m;
}

bool any_transparent(const std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] == 0) return true;
    return false;
}

}  // namespace

std::uint32_t SceneBuilder::default_material() {
    if (!default_material_) {
        doc_.materials.push_back(Material{});
        default_material_ = static_cast<std::uint32_t>(doc_.materials.size() - 1);
    }
    return *default_material_;
}

std::uint32_t SceneBuilder::sampler(bool mirrored) {
    auto& slot = mirrored ? mirrored_sampler_ : repeating_sampler_;
    if (!slot) {
        doc_.samplers.push_back({mirrored ? kMirroredRepeat : kRepeat});
        slot = static_cast<std::uint32_t>(doc_.samplers.size() - 1);
    }
    return *slot;
}

std::uint32_t SceneBuilder::material_for(const MaterialKey& key) {
    if (const auto* c = std::get_if<ColorKey>(&key)) {
        const Rgb rgb{c->r, c->g, c->b};
        if (auto it = solid_colours_.find(rgb); it != solid_colours_.end()) return it->second;
        Material m;
        m.base_color = {float(c->r) / 255.0f, float(c->g) / 255.0f, float(c->b) / 255.0f, 1.0f};
        doc_.materials.push_back(m);
        const auto index = static_cast<std::uint32_t>(doc_.materials.size() - 1);
        solid_colours_.emplace(rgb, index);
        return index;
    }
    if (const auto* c = std::get_if<PaletteColorKey>(&key)) {
        const Rgb rgb{c->r, c->g, c->b};
        if (auto it = palette_colours_.find(rgb); it != palette_colours_.end()) return it->second;
        auto found = colour_textures_.find(rgb);
        if (found == colour_textures_.end()) {
            const std::uint32_t s = sampler(false);
            std::vector<std::uint8_t> pixels(8 * 8 * 4);
            for (std::size_t i = 0; i < pixels.size(); i += 4) {
                pixels[i] = c->r;
                pixels[i + 1] = c->g;
                pixels[i + 2] = c->b;
                pixels[i + 3] = 255;
            }
            std::optional<std::uint32_t> texture;
            if (auto png = texture_cache::encode_rgba_png(8, 8, pixels, optimize_png_)) texture = add_png_texture(*png, s);
            found = colour_textures_.emplace(rgb, texture).first;
        }
        std::uint32_t index;
        if (found->second) {
            doc_.materials.push_back(textured_material(*found->second, false));
            index = static_cast<std::uint32_t>(doc_.materials.size() - 1);
        } else {
            index = default_material();
        }
        palette_colours_.emplace(rgb, index);
        return index;
    }
    if (const auto* t = std::get_if<TextureKey>(&key)) return bank_material(t->texture_id, t->image_id, false);
    if (const auto* t = std::get_if<TerrainTextureKey>(&key))
        return bank_material(t->texture_set, t->texture_number, true);
    return default_material();
}

std::uint32_t SceneBuilder::bank_material(std::uint16_t bank, std::uint8_t image, bool terrain) {
    auto& materials = terrain ? terrain_textures_ : model_textures_;
    if (auto it = materials.find({bank, image}); it != materials.end()) return it->second;
    if (cache_) cache_->note_reference(bank, image, terrain ? "terrain texture" : "model texture");
    const std::uint32_t s = sampler(terrain);

    const auto key = std::tuple{bank, image, terrain};
    auto entry = bank_textures_.find(key);
    if (entry == bank_textures_.end()) {
        std::optional<BankTexture> made;
        if (cache_) {
            std::optional<std::vector<std::uint8_t>> png;
            bool transparent = false;
            if (!terrain) {
                if (auto encoded = cache_->encode_png(bank, image, optimize_png_)) {
                    png = std::move(encoded->png);
                    transparent = encoded->has_transparency;
                }
            } else if (auto index = cache_->find_image(bank, image)) {
                const auto& record = cache_->image_at(bank, *index);
                if (auto rgba = cache_->frame_rgba_opaque(record, 0))
                    png = texture_cache::encode_rgba_png(record.width, record.height, *rgba, optimize_png_);
            }
            if (png) made = BankTexture{add_png_texture(*png, s), transparent};
        }
        entry = bank_textures_.emplace(key, made).first;
    }

    std::uint32_t result;
    if (!entry->second) {
        result = default_material();
    } else {
        const BankTexture texture = *entry->second;
        bool masked = texture.transparent;
        const texture_cache::TextureImage* record = nullptr;
        if (auto index = cache_->find_image(bank, image)) record = &cache_->image_at(bank, *index);

        std::vector<std::vector<std::uint8_t>> frames;
        bool animated = false;
        if (record && record->frame_count > 1) {
            animated = true;
            bool frames_masked = false;
            for (std::size_t f = 1; f < record->frame_count && animated; ++f) {
                auto rgba = terrain ? cache_->frame_rgba_opaque(*record, f) : cache_->frame_rgba(*record, f);
                std::optional<std::vector<std::uint8_t>> png;
                if (rgba) png = texture_cache::encode_rgba_png(record->width, record->height, *rgba, optimize_png_);
                if (!png) {
                    animated = false;
                    break;
                }
                if (!terrain && any_transparent(*rgba)) frames_masked = true;
                frames.push_back(std::move(*png));
            }
            if (animated && frames_masked) masked = true;
        }

        Material m = textured_material(texture.texture, masked);
        if (record)
            m.name = fmt::format("TEXQVB.{:03} / {} (image {})", cache_->source_bank(bank), record->name, image);
        if (record) {
            kelva_base::json::Writer w;
            w.begin_object();
            if (animated) {
                w.key("olvex_texture_animation");
                w.begin_object();
                w.key("version");
                w.u64(1);
                w.key("image_name");
                w.string(record->name);
                w.key("delay_ms");
                w.i64(static_cast<std::int16_t>(record->header_word_16));
                w.key("textures");
                w.begin_array();
                w.u64(texture.texture);
                for (const auto& png : frames) w.u64(add_png_texture(png, s));
                w.end_array();
                w.end_object();
            }
            if (record) {
                const auto key_colour = cache_->key_colour();
                w.key("olvex_texture");
                w.begin_object();
                w.key("version");
                w.u64(1);
                w.key("chroma_key_rgb");
                w.begin_array();
                for (std::uint8_t c : key_colour) w.u64(c);
                w.end_array();
                w.end_object();
            }
            w.end_object();
            m.extras = w.take();
        }
        doc_.materials.push_back(std::move(m));
        result = static_cast<std::uint32_t>(doc_.materials.size() - 1);
    }
    materials.emplace(std::pair{bank, image}, result);
    return result;
}

}  // namespace olvex::gltf::builder
