// labels: readers
// The environment document read and written by the renderer: presence rules
// of both forms, the writer's fixed bytes, effect images, the load function
// and the identities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "assets/environment/loader.hpp"
#include "assets/environment/records.hpp"
#include "reader_cases.hpp"

namespace {

namespace env = kelva_assets::environment;
namespace json = kelva_base::json;
using kelva_test_readers::expect_cases;
using kelva_test_readers::with_member;
using kelva_test_readers::without_member;

std::string fog(int entries, const char* entry = "[0,0,0,0]") {
    std::string out = "[";
    for (int i = 0; i < entries; ++i) out += (i ? "," : "") + std::string(entry);
    return out + "]";
}

// Only the members without a default or none.
const std::string kBare = R"({"texture_scale":[4,2],"background":[1,2,3],"clipping":[1,100],"fog_table":)" + fog(16) +
                          R"(,"model_lighting":{"ambient":[0,0,0],"directional":[0,0,0],"direction":[0,0,0]},)"
                          R"("prelighting":{"instances":{},"lights":[]},"object_lights":[]})";

std::string loaded(std::string_view text) {
    auto r = env::EnvironmentLoader::load(text);
    return r ? std::string("ok") : r.error().message();
}

TEST(EnvironmentReader, BareDocumentTakesNoneAndEmpty) {
    auto bare = env::read_environment(kBare);
    ASSERT_TRUE(bare) << bare.error().message();
    EXPECT_FALSE(bare->effects || bare->sky || bare->terrain_heights || bare->water || bare->terrain_lighting);
    EXPECT_TRUE(bare->world_palette.empty());
    EXPECT_TRUE(bare->water_textures.empty());
    EXPECT_EQ(bare->background, (env::Rgb{1, 2, 3}));
    EXPECT_EQ(loaded(kBare), "ok");

    auto null_sky = env::read_environment(with_member(kBare, "texture_scale", R"([4,2],"sky":null)"));
    ASSERT_TRUE(null_sky);
    EXPECT_EQ(*null_sky, *bare);
}

TEST(EnvironmentReader, ShapeCases) {
    const std::string sky = R"({"width":1,"height":1,"rgba":[1,2,3,4],"level":0,"scale":1,"speed":0})";
    const std::string with_sky = with_member(kBare, "texture_scale", "[4,2],\"sky\":" + sky);
    expect_cases<env::Environment>({
        {with_member(kBare, "fog_table", fog(15)), "invalid length 15, expected an array of length 16"},
        {with_member(kBare, "fog_table", fog(16, "[0,0,0,0,0]")), "trailing characters"},
        {with_member(kBare, "fog_table", fog(16, "[0,0,0,256]")), "invalid value: integer `256`, expected u8"},
        {with_member(kBare, "background", "[1,2,3,4]"), "trailing characters"},
        {with_member(kBare, "background", R"([1,2,3],"world_palette":[[1,2,3,4]])"), "trailing characters"},
        {with_member(kBare, "background", R"([1,2,3],"world_palette":[])"), "ok"},
        {with_member(kBare, "background", R"([1,2,3],"world_palette":[[1,2,3],[4,5,6]])"), "ok"},
        {with_member(kBare, "texture_scale", "[-4,-2]"), "ok"},
        {with_member(kBare, "texture_scale", "[4,2147483648]"), "invalid value: integer `2147483648`, expected i32"},
        {with_member(kBare, "texture_scale", R"([4,2],"terrain_heights":{"side":-1,"offset":0,"heights":[]})"),
         "invalid value: integer `-1`, expected u64"},
        {with_member(kBare, "texture_scale", R"([4,2],"terrain_heights":{"side":1.5,"offset":0,"heights":[]})"),
         "invalid type: floating point `1.5`, expected u64"},
        {with_member(kBare, "texture_scale", R"([4,2],"extra":{"deep":[1,{"x":null}]})"), "ok"},
        {with_member(kBare, "prelighting", R"({"instances":{},"lights":[],"extra":[]})"), "ok"},
        {with_member(kBare, "texture_scale", R"([4,2],"background":[1,2,3])"), "duplicate field `background`"},
        {without_member(kBare, "fog_table"), "missing field `fog_table`"},
        {without_member(without_member(kBare, "object_lights"), "texture_scale"), "missing field `texture_scale`"},
        {with_sky, "ok"},
        {with_member(with_sky, "sky", R"([1,1,[1,2,3,4],0,1,0])"), "invalid length 6, expected struct SkyImage with 7 elements"},
        {with_member(with_sky, "sky", R"([1,1,[1,2,3,4],0,1,0,null])"), "ok"},
        {with_member(kBare, "prelighting", R"({"instances":[],"lights":[]})"), "invalid type: sequence, expected a map"},
        {with_member(kBare, "object_lights", R"([{"position":[1,2,3],"radius":40000,"rgb":[0,0,0]}])"),
         "invalid value: integer `40000`, expected i16"},
        {with_member(kBare, "object_lights", R"([{"position":[1,2,3],"radius":4,"rgb":[-255,0,0]}])"), "ok"},
        {with_member(kBare, "prelighting", R"({"instances":{"a":{"position":[1,2,3],"matrix":[1,2,3,4,5,6,7,8]}},"lights":[]})"),
         "invalid length 8, expected an array of length 9"},
        {with_member(kBare, "prelighting", R"({"instances":{"a":{"position":[1,2,3],"matrix":[1,2,3,4,5,6,7,8,9,10]}},"lights":[]})"),
         "trailing characters"},
        {with_member(kBare, "prelighting", R"({"instances":{"a":[[1,2,3],[1,2,3,4,5,6,7,8,9]]},"lights":[]})"), "ok"},
    });

    // Instances: ascending names; a repeated name keeps its second value.
    auto instances = env::read_environment(with_member(
        kBare, "instances",
        R"({"b":[[0,0,0],[0,0,0,0,0,0,0,0,0]],"a":[[1,0,0],[0,0,0,0,0,0,0,0,0]],"a":[[2,0,0],[0,0,0,0,0,0,0,0,0]]})"));
    ASSERT_TRUE(instances) << instances.error().message();
    const auto& table = instances->prelighting.instances;
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.begin()->first, "a");
    EXPECT_EQ(table.at("a").position[0], 2);
    auto sky_read = env::read_environment(with_sky);
    ASSERT_TRUE(sky_read && sky_read->sky);
    EXPECT_FALSE(sky_read->sky->sun);
}

// The array form of the bare document, one element per field.
std::vector<std::string> bare_elements() {
    return {"null",           "[4,2]", "null", "[1,2,3]", "[1,100]", fog(16), "null", "null", "null",
            "[[0,0,0],[0,0,0],[0,0,0]]", "[]",    "[{},[]]", "[]",      "[]"};
}

TEST(EnvironmentReader, ArrayFormLengths) {
    const auto parts = bare_elements();
    auto joined = [&](std::size_t count) {
        std::string out = "[";
        for (std::size_t i = 0; i < count; ++i) out += (i ? "," : "") + parts[i];
        return out + "]";
    };
    auto full = env::read_environment(joined(14));
    ASSERT_TRUE(full) << full.error().message();
    EXPECT_EQ(*full, env::read_environment(kBare).value());
    expect_cases<env::Environment>({
        {joined(13), "ok"},
        {joined(10), "invalid length 11, expected struct Environment with 14 elements"},
        {joined(0), "invalid length 1, expected struct Environment with 14 elements"},
        {joined(14).substr(0, joined(14).size() - 1) + ",[]]", "trailing characters"},
    });
}

TEST(EnvironmentWriter, FixedBytes) {
    env::Environment e;
    e.clipping = {1.0f, 100.0f};
    const std::string text = env::environment_json(e);
    EXPECT_EQ(text, R"({"effects":null,"texture_scale":[4,2],"sky":null,"background":[0,0,0],"clipping":[1.0,100.0],)"
                    R"("fog_table":)" + fog(16) +
                        R"(,"terrain_heights":null,"water":null,"terrain_lighting":null,)"
                        R"("model_lighting":{"ambient":[0.0,0.0,0.0],"directional":[0.0,0.0,0.0],"direction":[0.0,0.0,0.0]},)"
                        R"("world_palette":[],"prelighting":{"instances":{},"lights":[]},"object_lights":[],"water_textures":[]})");

    e.sky = env::SkyImage{};
    EXPECT_NE(env::environment_json(e).find(R"("speed":0,"sun":null})"), std::string::npos);

    // Float notation: plain from 1e-6 to 1e12, exponent form outside.
    const std::vector<std::pair<float, std::string>> floats = {
        {1.0f, "1.0"},         {0.1f, "0.1"},         {100.0f, "100.0"},    {1e13f, "1e+13"},
        {1.5e-7f, "1.5e-7"},   {1e-6f, "0.000001"},   {1e12f, "1000000000000.0"}, {-0.0f, "-0.0"},
        {0.5f, "0.5"},
    };
    for (const auto& [value, written] : floats) {
        e.clipping = {value, 1.0f};
        EXPECT_NE(env::environment_json(e).find("\"clipping\":[" + written + ",1.0]"), std::string::npos) << written;
    }
    // A non-finite float is written as null, which the reader refuses.
    e.clipping = {INFINITY, 1.0f};
    EXPECT_NE(env::environment_json(e).find("\"clipping\":[null,1.0]"), std::string::npos);
    EXPECT_FALSE(env::read_environment(env::environment_json(e)));
}

TEST(EnvironmentWriter, IdentitiesFollowTheBytesOnly) {
    env::Environment a;
    a.clipping = {1.0f, 2.0f};
    a.prelighting.instances.emplace("b", env::StaticLightingInstance{});
    a.prelighting.instances.emplace("a", env::StaticLightingInstance{{1, 2, 3}, {}});
    env::Environment b = a;
    b.prelighting.instances.clear();
    b.prelighting.instances.emplace("a", env::StaticLightingInstance{{1, 2, 3}, {}});
    b.prelighting.instances.emplace("b", env::StaticLightingInstance{});
    EXPECT_EQ(env::environment_json(a), env::environment_json(b));
    EXPECT_EQ(env::environment_identity(a), env::environment_identity(b));
    const auto raw = env::environment_identity(a);
    EXPECT_EQ(env::environment_identity_hex(a), kelva_base::to_hex(raw));
    EXPECT_EQ(env::environment_identity_hex(a), kelva_base::blake3_hex(kelva_base::as_bytes(env::environment_json(a))));
    b.clipping[1] = std::nextafter(2.0f, 3.0f);
    EXPECT_NE(env::environment_identity(a), env::environment_identity(b));

    env::Effects effects;
    effects.capacity = 8;
    EXPECT_EQ(env::effects_json(effects), R"({"capacity":8,"disabled":false,"images":{}})");
    EXPECT_EQ(env::effects_identity(effects), kelva_base::blake3_hex(kelva_base::as_bytes(env::effects_json(effects))));
    effects.ambient_brightness = 0;
    EXPECT_NE(env::effects_identity(effects), kelva_base::blake3_hex(kelva_base::as_bytes(
                                                  std::string_view(R"({"capacity":8,"disabled":false,"images":{}})"))));
}

TEST(EffectImageReader, Cases) {
    using Images = std::map<std::uint16_t, env::EffectImage>;
    const std::string image = R"({"name":"A","size":[2,3],"texture_scale":256,"delay_ms":-1,"flags":1,"alpha":256,"frames":[[]]})";
    expect_cases<Images>({
        {"{}", "ok"},
        {R"({"1":)" + image + "}", "ok"},
        {R"({"1":)" + without_member(image, "delay_ms") + "}", "missing field `delay_ms`"},
        {R"({"1":)" + without_member(without_member(image, "name"), "frames") + "}", "missing field `name`"},
        {R"({"1":["A",[2,3],256,-1,1,256]})", "invalid length 6, expected struct EffectImage with 7 elements"},
        {R"({"1":["A",[2,3],256,-1,1,256,[],0]})", "trailing characters"},
        {R"({"1":["A",[2,3],256,-1,1,256,[]]})", "ok"},
        {R"({"1":)" + with_member(image, "size", "[2,3,4]") + "}", "trailing characters"},
        {R"({"1":)" + with_member(image, "alpha", "65536") + "}", "invalid value: integer `65536`, expected u16"},
        {R"({"1":)" + with_member(image, "alpha", "-1") + "}", "invalid value: integer `-1`, expected u16"},
        {R"({"1":)" + with_member(image, "frames", "[[256]]") + "}", "invalid value: integer `256`, expected u8"},
        {R"({"1":)" + with_member(image, "flags", R"(1,"other":{"a":[]})") + "}", "ok"},
        {R"({"1":5})", "invalid type: integer `5`, expected struct EffectImage"},
        {R"([])", "invalid type: sequence, expected a map"},
    });
    auto twice = json::read_document<Images>(R"({"7":["A",[1,1],1,0,1,1,[]],"7":["B",[1,1],1,0,1,1,[]]})");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->at(7).name, "B");
}

TEST(EnvironmentLoader, ReadsThenValidates) {
    const std::string with_effects = [] {
        return with_member(kBare, "texture_scale",
                           R"([4,2],"effects":{"capacity":1,"disabled":false,"images":{"5":{"name":"A","size":[2,3],)"
                           R"("texture_scale":1,"delay_ms":0,"flags":1,"alpha":1,"frames":[FRAME]}}})");
    }();
    auto replaced = [](std::string text, std::string_view from, std::string_view to) {
        return text.replace(text.find(from), from.size(), to);
    };
    auto frame = [&](std::size_t bytes) {
        std::string f = "[";
        for (std::size_t i = 0; i < bytes; ++i) f += i ? ",0" : "0";
        return replaced(with_effects, "FRAME", f + "]");
    };
    const std::string lit = with_member(kBare, "texture_scale",
                                        R"([4,2],"terrain_lighting":{"side":2,"ambient":[0,0,0],"directional":[0,0,0],"direction":[0,0,1]})");
    const std::string sky = with_member(kBare, "texture_scale",
                                        R"([4,2],"sky":{"width":8192,"height":1,"rgba":RGBA,"level":0,"scale":1,"speed":0})");
    auto sky_with = [&](std::string_view key, std::string_view value) {
        std::string s = with_member(sky, key, value);
        std::string rgba = "[";
        for (int i = 0; i < 8192 * 4; ++i) rgba += i ? ",0" : "0";
        return s.replace(s.find("RGBA"), 4, rgba + "]");
    };
    std::vector<std::pair<std::string, std::string>> rows = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {kBare + " {}", "trailing characters at line 1 column " + std::to_string(kBare.size() + 2)},
        {with_member(kBare, "clipping", R"([1,100],"unknown":{"a":[1,2]})"), "ok"},
        // Not read, so never validated: the clipping distances are bad too.
        {with_member(without_member(kBare, "fog_table"), "clipping", "[0,100]"),
         "missing field `fog_table` at line 1 column " +
             std::to_string(with_member(without_member(kBare, "fog_table"), "clipping", "[0,100]").size() - 1)},
        {lit, "terrain engine heights missing or grid differs; re-export environment"},
        {with_member(kBare, "clipping", "[0,100]"), "invalid scene clipping distances"},
        {with_member(kBare, "clipping", "[10,10]"), "invalid scene clipping distances"},
        {with_member(kBare, "clipping", "[0.5,100]"), "ok"},
        {sky_with("width", "8192"), "ok"},
        {sky_with("width", "8193"), "invalid sky dimensions"},
        {sky_with("scale", "0"), "invalid sky plane parameters"},
        {with_member(kBare, "direction", "[0,0.6,0.8]"), "ok"},
        {with_member(kBare, "direction", "[0,0,2]"), "invalid model lighting strengths or direction"},
        {frame(24), "ok"},
        {frame(23), "environment effect texture 5: frame dimensions differ from pixel bytes"},
        {with_member(frame(24), "alpha", "0"), "environment effect texture 5: invalid image metadata"},
        {with_member(frame(24), "alpha", "257"), "environment effect texture 5: invalid image metadata"},
        {replaced(frame(24), R"("texture_scale":1,)", R"("texture_scale":0,)"),
         "environment effect texture 5: invalid image metadata"},
        {with_member(frame(24), "name", R"("")"), "environment effect texture 5: invalid image metadata"},
        {with_member(frame(24), "size", "[0,3]"), "environment effect texture 5: invalid image metadata"},
        {with_member(frame(24), "frames", "[]"), "environment effect texture 5: invalid image metadata"},
    };
    // Sizes and counts from the document never size an allocation: huge ones fail the checks at once.
    const std::vector<std::pair<std::string, std::string>> hostile = {
        {with_member(kBare, "texture_scale",
                     R"([4,2],"terrain_heights":{"side":18446744073709551615,"offset":0,"heights":[1,2,3,4]})"),
         "invalid terrain engine-height grid"},
        {with_member(kBare, "texture_scale",
                     R"([4,2],"sky":{"width":4294967295,"height":4294967295,"rgba":[],"level":0,"scale":1,"speed":0})"),
         "invalid sky dimensions"},
        {with_member(kBare, "texture_scale",
                     R"([4,2],"effects":{"capacity":4294967295,"disabled":false,"images":{"1":{"name":"A",)"
                     R"("size":[4294967295,4294967295],"texture_scale":1,"delay_ms":0,"flags":1,"alpha":1,"frames":[[]]}}})"),
         "environment effect texture 1: invalid image metadata"},
    };
    rows.insert(rows.end(), hostile.begin(), hostile.end());
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(loaded(text), expected) << text.substr(0, 200);
        EXPECT_EQ(loaded(text), loaded(text));  // the same file fails the same way again
    }
}

}  // namespace
