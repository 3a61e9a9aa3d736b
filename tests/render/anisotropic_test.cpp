// labels: render
#include "engine/ecs.hpp"
#include "render/anisotropic.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kelva_engine::assets;
using kelva_game::fidelity::Mode;
using kelva_render::RememberedSamplers;
using kelva_render::switch_anisotropic_samplers;

SamplerDescriptor repeat_nearest() {
    SamplerDescriptor d;
    d.address_u = d.address_v = AddressMode::Repeat;
    d.lod_max = 4.0f;
    return d;
}

TEST(AnisotropicSamplers, ModernTouchesOnlySrgbImagesAndFaithfulRestoresExactly) {
    Assets<Image> images;
    auto srgb_default = images.add({1, 1, TextureFormat::Rgba8UnormSrgb, {0, 0, 0, 0}, DefaultSampler{}});
    auto srgb_explicit = images.add({1, 1, TextureFormat::Bgra8UnormSrgb, {0, 0, 0, 0}, repeat_nearest()});
    auto compressed = images.add({4, 4, TextureFormat::Bc1RgbaUnormSrgb, {}, DefaultSampler{}});
    auto data = images.add({1, 1, TextureFormat::Rgba8Unorm, {0, 0, 0, 0}, DefaultSampler{}});
    auto mask = images.add({1, 1, TextureFormat::R8Unorm, {0}, DefaultSampler{}});
    RememberedSamplers remembered;
    images.take_events();

    switch_anisotropic_samplers(Mode::Modern, images, remembered);
    auto modern = [](SamplerDescriptor d) {
        d.anisotropy_clamp = 16;
        d.mag_filter = d.min_filter = d.mipmap_filter = Filter::Linear;
        return ImageSampler(d);
    };
    EXPECT_EQ(images.get(srgb_default.id())->sampler, modern(default_sampler_descriptor()));
    EXPECT_EQ(images.get(srgb_explicit.id())->sampler, modern(repeat_nearest())) << "other settings kept";
    EXPECT_EQ(images.get(compressed.id())->sampler, modern(default_sampler_descriptor()));
    EXPECT_EQ(images.get(data.id())->sampler, ImageSampler(DefaultSampler{}));
    EXPECT_EQ(images.get(mask.id())->sampler, ImageSampler(DefaultSampler{}));
    EXPECT_EQ(images.take_events().size(), 3u) << "only the changed images are marked modified";

    // A second modern frame changes nothing; a new image is picked up on its first frame.
    switch_anisotropic_samplers(Mode::Modern, images, remembered);
    EXPECT_TRUE(images.take_events().empty());
    auto late = images.add({1, 1, TextureFormat::Rgba8UnormSrgb, {0, 0, 0, 0}, DefaultSampler{}});
    images.take_events();
    switch_anisotropic_samplers(Mode::Modern, images, remembered);
    EXPECT_EQ(images.get(late.id())->sampler, modern(default_sampler_descriptor()));

    // One remembered image goes away before the switch back: it is skipped.
    images.remove(compressed.id());
    switch_anisotropic_samplers(Mode::Faithful, images, remembered);
    EXPECT_TRUE(remembered.empty());
    EXPECT_EQ(images.get(srgb_default.id())->sampler, ImageSampler(DefaultSampler{})) << "the default is restored";
    EXPECT_EQ(images.get(srgb_explicit.id())->sampler, ImageSampler(repeat_nearest()));
    EXPECT_EQ(images.get(late.id())->sampler, ImageSampler(DefaultSampler{}));

    // Back and forth applies once more per image.
    images.take_events();
    switch_anisotropic_samplers(Mode::Modern, images, remembered);
    EXPECT_EQ(images.take_events().size(), 3u);
}

// As a system of the frame: it keeps its remembered samplers between frames, and a frame
// with nothing to do leaves the image store unmarked.
TEST(AnisotropicSamplers, RunsAsAFrameSystem) {
    kelva_engine::App app;
    app.insert_resource(kelva_game::fidelity::Fidelity{});
    app.init_resource<Assets<Image>>();
    app.add_systems(kelva_engine::Update, KELVA_SYSTEM(kelva_render::apply_anisotropic_samplers));
    auto& images = app.world().resource<Assets<Image>>();
    auto srgb = images.add({1, 1, TextureFormat::Rgba8UnormSrgb, {0, 0, 0, 0}, DefaultSampler{}});
    images.take_events();
    app.update();
    EXPECT_TRUE(images.take_events().empty()) << "faithful with nothing remembered: untouched";
    app.world().resource<kelva_game::fidelity::Fidelity>().anisotropic_filtering = Mode::Modern;
    app.update();
    EXPECT_EQ(std::get<SamplerDescriptor>(images.get(srgb.id())->sampler).anisotropy_clamp, 16);
    images.take_events();
    app.update();
    EXPECT_TRUE(images.take_events().empty()) << "already switched";
    app.world().resource<kelva_game::fidelity::Fidelity>().anisotropic_filtering = Mode::Faithful;
    app.update();
    EXPECT_EQ(images.get(srgb.id())->sampler, ImageSampler(DefaultSampler{}));
}

}  // namespace
