#include "assets/startup/menu_export.hpp"

#include <fmt/core.h>

#include "assets/source/failure_context.hpp"
#include "formats/import/fnt/fnt.hpp"
#include "formats/import/gxa.hpp"

namespace kelva_assets::startup::menu_export {

using kelva_base::Error;
using kelva_base::Result;

void append_bank_textures(std::uint16_t bank, const olvex::import::qvb::TextureBank& images, const Palette& palette,
                          std::vector<menu::PageTexture>& textures, TextureIndex& index) {
    for (std::size_t n = 0; n < images.size(); ++n) {
        const auto& image = images[n];
        index[{bank, static_cast<std::uint16_t>(n)}] = textures.size();
        menu::PageTexture t;
        t.width = image.width;
        t.height = image.height;
        t.indices = image.pixels;
        const std::size_t count = std::size_t{image.width} * image.height;
        t.rgba.resize(count * 4);
        for (std::size_t p = 0; p < count; ++p) {
            // A short base frame leaves the rest at index 0.
            const std::uint8_t i = p < image.pixels.size() ? image.pixels[p] : 0;
            t.rgba[p * 4] = palette[i][0];
            t.rgba[p * 4 + 1] = palette[i][1];
            t.rgba[p * 4 + 2] = palette[i][2];
            t.rgba[p * 4 + 3] = i == 0 ? 0 : 255;
        }
        textures.push_back(std::move(t));
    }
}

Result<std::pair<std::vector<menu::PageTexture>, TextureIndex>> texture_table(
    const std::map<std::uint16_t, std::vector<std::uint8_t>>& banks, const Palette& palette) {
    std::pair<std::vector<menu::PageTexture>, TextureIndex> out;
    for (const auto& [bank, bytes] : banks) {
        KELVA_TRY_ASSIGN(auto images, source::with_context(olvex::import::qvb::parse_qvb(bytes), [&] {
                             return fmt::format("menu: TEXQVB.{:03}", bank);
                         }));
        append_bank_textures(bank, images, palette, out.first, out.second);
    }
    return out;
}

Result<std::vector<menu::MenuPicture>> widget_frames(kelva_base::Bytes gxa) {
    KELVA_TRY_ASSIGN(auto image,
                     source::with_context(olvex::import::gxa::parse_gxa(gxa), [] { return "menu: widget GXA"; }));
    std::vector<menu::MenuPicture> out;
    for (auto& frame : image.frames) out.push_back({frame.width, frame.height, std::move(frame.rgba)});
    return out;
}

Result<kelva_text::bitmap_font::Font> fnt_font(kelva_base::Bytes fnt) {
    KELVA_TRY_ASSIGN(auto parsed,
                     source::with_context(olvex::import::fnt::parse_fnt(fnt), [] { return "menu: FNT font"; }));
    return kelva_text::bitmap_font::font_from_fnt(parsed);
}

Result<std::array<std::uint8_t, 2>> font_style(const std::optional<std::pair<std::int32_t, std::int32_t>>& value,
                                               std::string_view name) {
    if (!value) return Error(fmt::format("menu: SYSTEM.INI [3dfx] {} missing", name));
    if (value->first < 0 || value->first > 255) return Error(fmt::format("menu: {} colour factor outside 0..255", name));
    if (value->second < 0 || value->second > 255) return Error(fmt::format("menu: {} alpha outside 0..255", name));
    return std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(value->first), static_cast<std::uint8_t>(value->second)};
}

Result<std::vector<std::string>> defined_key_names(std::vector<std::optional<std::string>> entries) {
    constexpr std::size_t longest = 15;
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) return Error(fmt::format("menu: KEYS.INI [defined] key[{}] missing", i));
        std::string& name = *entries[i];
        // Count characters by their lead bytes so a multi-byte character stays whole.
        std::size_t chars = 0, cut = 0;
        for (; cut < name.size(); ++cut)
            if ((static_cast<unsigned char>(name[cut]) & 0xC0) != 0x80 && chars++ == longest) break;
        name.resize(cut);
        out.push_back(std::move(name));
    }
    return out;
}

Result<menu::MenuModel> convert_model(const olvex::import::model3d::Model3d& model, std::array<float, 3> position,
                                      const TextureIndex& index, const Palette& palette) {
    namespace m3 = olvex::import::model3d;
    menu::MenuModel out;
    out.position = position;
    for (const auto& face : model.faces) {
        menu::MenuModelFace f;
        if (const auto* ref = std::get_if<m3::TextureRef>(&face.texture_data)) {
            const auto it = index.find({ref->texture_id, ref->image_id});
            if (it == index.end())
                return Error(fmt::format("menu: missing TEXQVB.{} image {}", ref->texture_id, ref->image_id));
            f.texture = kelva_base::json::Usize{it->second};
        } else {
            const auto& c = palette[std::get<m3::SolidColor>(face.texture_data).index];
            f.color = {c[0], c[1], c[2], 255};
        }
        for (const auto& corner : face.corners)
            f.corners.push_back({corner.vertex_index,
                                 {static_cast<float>(corner.u) * 0.0625f, static_cast<float>(corner.v) * 0.0625f}});
        out.faces.push_back(std::move(f));
    }
    out.frames.assign(model.frame_vertices.begin(), model.frame_vertices.end());
    return out;
}

}  // namespace kelva_assets::startup::menu_export
