// labels: render tool
// Outside checkers on the compiled shaders: spirv-val on every embedded variant, and
// spirv-cross reflection of the material interface against the renderer's tables.
#include "base/json.hpp"
#include "engine/gpu/shaders.hpp"
#include "fixtures/tools.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <tuple>

std::span<const kelva_engine::gpu::EmbeddedShader> tool_contract_shaders();
std::span<const kelva_engine::gpu::EmbeddedShader> tool_gpu_test_shaders();

namespace {

using kelva_base::json::Value;
using kelva_engine::gpu::EmbeddedShader;
using kelva_engine::gpu::ShaderStage;

std::filesystem::path write_spirv(const kelva_fixtures::TempDir& dir, const EmbeddedShader& s, int n) {
    auto path = dir.path() / ("shader" + std::to_string(n) + ".spv");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(s.words.data()), std::streamsize(s.words.size() * 4));
    return path;
}

TEST(ShaderTools, EveryVariantValidates) {
    KELVA_REQUIRE_TOOL("spirv-val");
    kelva_fixtures::TempDir dir;
    int n = 0;
    for (auto table : {kelva_engine_shaders(), tool_contract_shaders(), tool_gpu_test_shaders()})
        for (const EmbeddedShader& s : table) {
            auto path = write_spirv(dir, s, n++);
            auto r = kelva_fixtures::run_command({"spirv-val", "--target-env", "vulkan1.3", path.string()});
            EXPECT_EQ(r.status, 0) << s.path << " " << stage_name(s.stage) << " [" << s.defines << "]: " << r.out << r.err;
        }
    EXPECT_EQ(n, 12 * 2 + 2 * 2 + 5 * 2);
}

Value reflect(const kelva_fixtures::TempDir& dir, const EmbeddedShader& s) {
    auto path = write_spirv(dir, s, 100);
    auto r = kelva_fixtures::run_command({"spirv-cross", path.string(), "--reflect"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto v = kelva_base::json::parse(r.out);
    EXPECT_TRUE(v.ok()) << r.out;
    return v.ok() ? std::move(v).value() : Value();
}

const EmbeddedShader& contract(ShaderStage stage, std::string_view defines) {
    for (const EmbeddedShader& s : tool_contract_shaders())
        if (s.stage == stage && s.defines == defines) return s;
    throw std::runtime_error("no such contract variant");
}

int64_t num(const Value* v) { return v && v->is_number() ? int64_t(v->as_number().as_double()) : -1; }
std::string str(const Value* v) { return v && v->is_string() ? std::string(v->as_string()) : std::string(); }

// Member name -> (type, offset) of the reflected struct with this name that carries offsets.
std::map<std::string, std::pair<std::string, int64_t>> members_of(const Value& reflection, std::string_view name) {
    std::map<std::string, std::pair<std::string, int64_t>> out;
    for (auto& [id, type] : reflection.find("types")->as_object()) {
        if (str(type.find("name")) != name) continue;
        auto& members = type.find("members")->as_array();
        if (members.empty() || !members[0].find("offset")) continue;
        for (auto& m : members) out[str(m.find("name"))] = {str(m.find("type")), num(m.find("offset"))};
    }
    return out;
}

TEST(ShaderTools, MaterialBindingsAndBlockLayoutMatchTheTables) {
    KELVA_REQUIRE_TOOL("spirv-cross");
    kelva_fixtures::TempDir dir;
    Value r = reflect(dir, contract(ShaderStage::Fragment, "PREPARED_MODEL"));
    ASSERT_TRUE(r.is_object());
    auto& ubos = r.find("ubos")->as_array();
    ASSERT_EQ(ubos.size(), 1u);
    EXPECT_EQ(num(ubos[0].find("set")), 2);
    EXPECT_EQ(num(ubos[0].find("binding")), 50);
    EXPECT_EQ(num(ubos[0].find("block_size")), 544);
    auto& images = r.find("separate_images")->as_array();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(str(images[0].find("name")), "lights");
    EXPECT_EQ(str(images[0].find("type")), "texture2D");
    EXPECT_EQ(num(images[0].find("set")), 2);
    EXPECT_EQ(num(images[0].find("binding")), 51);
    EXPECT_EQ(r.find("separate_samplers"), nullptr) << "the light table is read without a sampler";

    auto block = members_of(r, "ModelMaterial");
    EXPECT_EQ(block["fog"].second, 0);
    EXPECT_EQ(block["model"].second, 368);
    using M = std::map<std::string, std::pair<std::string, int64_t>>;
    EXPECT_EQ(members_of(r, "SceneFog"), (M{{"color", {"vec4", 0}},
                                             {"clipping", {"vec4", 16}},
                                             {"table", {"vec4", 32}},
                                             {"water", {"vec4", 288}},
                                             {"ambient", {"vec4", 304}},
                                             {"directional", {"vec4", 320}},
                                             {"direction", {"vec4", 336}},
                                             {"lighting", {"vec4", 352}}}));
    // Offsets within ModelParameters, which starts at 368.
    EXPECT_EQ(members_of(r, "ModelParameters"), (M{{"placement", {"mat4", 432 - 64 - 368}},
                                                    {"parameters", {"vec4", 432 - 368}},
                                                    {"solid_color", {"vec4", 448 - 368}},
                                                    {"compositing", {"vec4", 464 - 368}},
                                                    {"chroma_key", {"vec4", 480 - 368}},
                                                    {"texture_layout", {"uvec4", 496 - 368}},
                                                    {"texture_scale", {"vec4", 512 - 368}},
                                                    {"surface", {"vec4", 528 - 368}}}));
}

TEST(ShaderTools, PreparedAttributeLocationsMatchTheTables) {
    KELVA_REQUIRE_TOOL("spirv-cross");
    kelva_fixtures::TempDir dir;
    using L = std::map<int64_t, std::string>;  // location -> type
    auto inputs = [&](std::string_view defines) {
        L out;
        Value r = reflect(dir, contract(ShaderStage::Vertex, defines));
        for (auto& in : r.find("inputs")->as_array()) out[num(in.find("location"))] = str(in.find("type"));
        return out;
    };
    EXPECT_EQ(inputs("PREPARED_MODEL"), (L{{0, "vec3"}, {6, "vec4"}, {7, "ivec4"}, {8, "ivec4"}, {9, "ivec4"},
                                           {10, "uvec4"}, {11, "uvec4"}, {12, "uvec4"}, {13, "uvec4"}, {14, "uvec4"}}));
    EXPECT_EQ(inputs("PREPARED_TERRAIN"), (L{{0, "vec3"}, {4, "uvec4"}, {8, "vec4"}, {9, "ivec4"}, {10, "ivec4"},
                                             {11, "ivec4"}, {12, "uvec4"}, {13, "uvec4"}, {14, "uvec4"}, {15, "uvec4"}}));
}

// The standard material's variants against what its pipelines bind (render_world.cpp):
// attribute locations, the view and material sets, the alpha-mode constant, and each
// fragment stage reading exactly what its vertex stage writes.
TEST(ShaderTools, StandardMaterialInterfaceMatchesThePipelineTables) {
    KELVA_REQUIRE_TOOL("spirv-cross");
    kelva_fixtures::TempDir dir;
    using L = std::map<int64_t, std::string>;  // location -> type
    using B = std::map<std::string, std::tuple<int64_t, int64_t, int64_t>>;  // name -> set, binding, block size
    auto located = [](const Value& r, std::string_view key) {
        L out;
        if (const Value* list = r.find(key))
            for (auto& v : list->as_array()) out[num(v.find("location"))] = str(v.find("type"));
        return out;
    };
    auto bound = [](const Value& r) {
        B out;
        for (std::string_view key : {"ubos", "separate_images", "separate_samplers"})
            if (const Value* list = r.find(key))
                for (auto& v : list->as_array())
                    out[str(v.find("name"))] = {num(v.find("set")), num(v.find("binding")), num(v.find("block_size"))};
        return out;
    };
    std::map<std::string, std::pair<L, L>> passed;  // variant -> vertex outputs, fragment inputs
    for (const EmbeddedShader& s : kelva_engine_shaders()) {
        const std::string variant = std::string(s.path) + " [" + std::string(s.defines) + "]";
        auto has = [&](std::string_view define) { return s.defines.find(define) != std::string_view::npos; };
        Value r = reflect(dir, s);
        ASSERT_TRUE(r.is_object()) << variant;
        const Value* push = r.find("push_constants");
        EXPECT_TRUE(push && push->as_array().size() == 1) << variant << ": the mesh transform";
        if (s.stage == ShaderStage::Vertex) {
            L attributes{{0, "vec3"}};
            if (has("NORMAL_PREPASS")) attributes[1] = "vec3";
            if (has("VERTEX_UVS")) attributes[2] = "vec2";
            if (has("VERTEX_COLORS")) attributes[5] = "vec4";
            EXPECT_EQ(located(r, "inputs"), attributes) << variant;
            EXPECT_EQ(bound(r), (B{{"ViewBlock", {0, 0, 144}}})) << variant;
            passed[variant].first = located(r, "outputs");
        } else {
            EXPECT_EQ(bound(r), (B{{"ViewBlock", {0, 0, 144}},
                                   {"StandardMaterialBlock", {2, 0, 48}},
                                   {"base_color_texture", {2, 1, -1}},
                                   {"base_color_sampler", {2, 2, -1}}}))
                << variant;
            const Value* constants = r.find("specialization_constants");
            ASSERT_TRUE(constants && constants->as_array().size() == 1) << variant;
            EXPECT_EQ(str(constants->as_array()[0].find("name")), "alpha_mode") << variant;
            EXPECT_EQ(num(constants->as_array()[0].find("id")), 0) << variant;
            passed[variant].second = located(r, "inputs");
        }
    }
    EXPECT_EQ(passed.size(), 12u);
    for (auto& [variant, stages] : passed) {
        EXPECT_FALSE(stages.first.empty()) << variant;
        EXPECT_EQ(stages.first, stages.second) << variant;
    }
}

}  // namespace
