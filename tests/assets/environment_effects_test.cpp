// labels: worlddocs
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "assets/environment/effects.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/world_builder.hpp"

namespace e = kelva_assets::environment;
namespace kvx = olvex::import::kvx;
namespace vrel = kelva_vrel;
using kelva_fixtures::ByteVec;

namespace {

std::string text(const ByteVec& b) { return std::string(b.begin(), b.end()); }

// Banks holding the built-in images plus image 5 of bank 20 (two frames).
kelva_fixtures::MemorySource effect_install() {
    kelva_fixtures::MemorySource source;
    source.add("fxart/TEXQVB.353", text(kelva_fixtures::texture_bank({kelva_fixtures::pattern_image(0, 2, 2),
                                                                         kelva_fixtures::pattern_image(1, 3, 1)})));
    for (int bank : {71, 73, 74, 75})
        source.add(fmt::format("FXART/texqvb.{:03}", bank),
                   text(kelva_fixtures::texture_bank({kelva_fixtures::pattern_image(0, 1, 1, 0)})));
    auto animated = kelva_fixtures::pattern_image(5, 2, 1, 1, 1, 2);
    animated.texture_scale = 0;
    animated.delay_ms = -20;
    source.add("fxart/TEXQVB.020", text(kelva_fixtures::texture_bank({animated})));
    return source;
}

kvx::KvxMap effect_map() {
    kvx::KvxMap map;
    kvx::KvxSection objects;
    objects.kind = kvx::SectionKind::Mpob;
    kvx::MpobRecord spark;
    spark.object_type = 3;
    spark.texture_word = 20 * 128 + 5;
    kvx::MpobRecord other = spark;
    other.object_type = 2;
    other.texture_word = 99 * 128;  // not an effect: never read
    objects.records = std::vector<kvx::MpobRecord>{spark, other};
    kvx::KvxSection flat;
    flat.kind = kvx::SectionKind::Flat;
    flat.records = std::vector<kvx::FlatAttribute>{{20, 5, 6, 99}, {20, 5, 0, 0}};
    map.sections = {objects, flat};
    return map;
}

olvex::import::qvb::Palette grey_palette() {
    olvex::import::qvb::Palette p{};
    for (std::size_t i = 0; i < 768; ++i) p[i] = std::uint8_t(i / 3);
    return p;
}

olvex::import::menu_ini::SystemSection effects_on(std::int32_t max = 40, bool disabled = false) {
    olvex::import::menu_ini::SystemSection s;
    s.max_effects = max;
    s.disable_effects = disabled;
    return s;
}

}  // namespace

TEST(EffectImages, CollectsBuiltInObjectAndScriptImages) {
    const auto source = effect_install();
    const auto map = effect_map();
    const auto effects = e::export_effect_images(source, effects_on(), map, grey_palette(), std::int16_t{7}, {2565});
    ASSERT_TRUE(effects) << effects.error().message();
    EXPECT_EQ(effects->capacity, 40u);
    EXPECT_EQ(effects->ambient_brightness, std::int16_t{7});
    std::vector<std::uint16_t> ids;
    for (const auto& [id, image] : effects->images) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{2565, 9088, 9344, 9472, 9600, 45185}));

    const e::EffectImage& spark = effects->images.at(2565);
    EXPECT_EQ(spark.name, "TEX005");
    EXPECT_EQ(spark.size, (std::array<std::uint32_t, 2>{2, 1}));
    EXPECT_EQ(spark.texture_scale, 256);  // 0 in the header
    EXPECT_EQ(spark.delay_ms, -20);
    EXPECT_EQ(spark.flags, 7);   // first FLAT record, bit 0 set
    EXPECT_EQ(spark.alpha, 100);
    ASSERT_EQ(spark.frames.size(), 2u);
    EXPECT_EQ(spark.frames[0], (std::vector<std::uint8_t>{1, 1, 1, 255, 2, 2, 2, 255}));
    EXPECT_EQ(spark.frames[1], (std::vector<std::uint8_t>{2, 2, 2, 255, 3, 3, 3, 255}));

    const e::EffectImage& builtin = effects->images.at(45185);  // image 1 of bank 353, not its first record
    EXPECT_EQ(builtin.size, (std::array<std::uint32_t, 2>{3, 1}));
    EXPECT_EQ(builtin.flags, 1);
    EXPECT_EQ(builtin.alpha, 255);
    // Pixel index 0 is transparent.
    EXPECT_EQ(effects->images.at(9088).frames[0], (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(EffectImages, SwitchedOffOrFailing) {
    const auto source = effect_install();
    const auto map = effect_map();
    const auto pal = grey_palette();
    for (auto system : {effects_on(0), effects_on(-5), effects_on(40, true)}) {
        const auto effects = e::export_effect_images(source, system, map, pal, std::nullopt, {2565});
        ASSERT_TRUE(effects);
        EXPECT_TRUE(effects->images.empty());
        EXPECT_EQ(effects->capacity, system.max_effects > 0 ? 40u : 0u);
    }
    olvex::import::menu_ini::SystemSection none;
    none.disable_effects = false;
    EXPECT_EQ(e::export_effect_images(source, none, map, pal, {}, {}).error().message(),
              "SYSTEM.INI [system] max_effects missing");
    none.disable_effects.reset();
    EXPECT_EQ(e::export_effect_images(source, none, map, pal, {}, {}).error().message(),
              "SYSTEM.INI [system] max_effects missing");
    none.max_effects = 3;
    EXPECT_EQ(e::export_effect_images(source, none, map, pal, {}, {}).error().message(),
              "SYSTEM.INI [system] disable_effects missing");
    EXPECT_EQ(e::export_effect_images(source, effects_on(), map, pal, {}, {2566}).error().message(),
              "fxart/TEXQVB.020: effect image 6 missing");
    EXPECT_FALSE(e::export_effect_images(source, effects_on(), map, pal, {}, {128}));  // bank 1 absent
}

TEST(EffectImages, FlatTextureKeys) {
    auto call = [](std::uint16_t fn, std::vector<vrel::Value> args, bool on_object = false) {
        vrel::Call c;
        c.function = vrel::FunctionId{fn};
        c.arguments = std::move(args);
        vrel::Step s;
        if (on_object) s.operation = vrel::op::ObjectCall{c};
        else s.operation = vrel::op::CallOp{c};
        return s;
    };
    auto num = [](std::int32_t v) {
        vrel::Value x;
        x.value = v;
        return x;
    };
    vrel::Value text;
    text.kind = vrel::Value::Kind::String;
    vrel::Program a, b;
    a.steps[0] = call(77, {num(3), num(12)});     // 3 * 128 | (12 & 7) = 388
    a.steps[1] = call(76, {num(0)});              // 0 is no key
    a.steps[2] = call(81, {num(65535)});          // out of range
    a.steps[3] = call(80, {num(65536 + 9)}, true);  // taken as 16 bits
    a.steps[4] = call(76, {text});                // not a constant
    b.steps[0] = call(77, {num(1), text});
    b.steps[1] = call(75, {num(50)});             // not a flat function
    b.steps[2] = call(76, {num(388)});
    const vrel::Program* programs[] = {&a, &b};
    EXPECT_EQ(e::flat_texture_keys(programs), (std::set<std::uint16_t>{9, 388}));
}
