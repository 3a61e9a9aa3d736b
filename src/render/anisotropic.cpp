#include "render/anisotropic.hpp"

namespace kelva_render {

using kelva_engine::assets::Assets;
using kelva_engine::assets::DefaultSampler;
using kelva_engine::assets::Filter;
using kelva_engine::assets::Image;
using kelva_engine::assets::SamplerDescriptor;
using kelva_game::fidelity::Mode;

void switch_anisotropic_samplers(Mode mode, Assets<Image>& images, RememberedSamplers& remembered) {
    if (mode == Mode::Faithful) {
        RememberedSamplers taken = std::exchange(remembered, {});
        for (auto& [id, sampler] : taken)
            if (Image* image = images.get_mut(id)) image->sampler = sampler;  // removed images are skipped
        return;
    }
    std::vector<kelva_engine::assets::AssetId> fresh;
    for (auto id : images.ids()) {
        const Image* image = images.get(id);
        if (!remembered.count(id) && is_srgb(image->format)) fresh.push_back(id);
    }
    for (auto id : fresh) {
        Image* image = images.get_mut(id);
        if (!image) continue;
        remembered.emplace(id, image->sampler);
        SamplerDescriptor d = std::holds_alternative<SamplerDescriptor>(image->sampler)
                                  ? std::get<SamplerDescriptor>(image->sampler)
                                  : kelva_engine::assets::default_sampler_descriptor();
        d.anisotropy_clamp = 16;
        d.mag_filter = d.min_filter = d.mipmap_filter = Filter::Linear;
        image->sampler = d;
    }
}

void apply_anisotropic_samplers(kelva_engine::Res<kelva_game::fidelity::Fidelity> fidelity,
                                kelva_engine::ResMut<Assets<Image>> images,
                                kelva_engine::Local<RememberedSamplers> remembered) {
    Mode mode = fidelity->anisotropic_filtering;
    // Nothing to do keeps the image store unmarked.
    if (mode == Mode::Faithful && remembered->empty()) return;
    if (mode == Mode::Modern) {
        const Assets<Image>& store = images.get();
        bool fresh = false;
        for (auto id : store.ids()) fresh = fresh || (!remembered->count(id) && is_srgb(store.get(id)->format));
        if (!fresh) return;
    }
    switch_anisotropic_samplers(mode, *images, *remembered);
}

}  // namespace kelva_render
