// labels: render gpu
// The model material's contract with its shaders, checked on the GPU: a test module written
// against the renderer's interface (block, bindings 50 and 51, prepared attributes at the
// locations the specialisation gives) copies everything it reads to an integer target.
#include "engine/gpu/gpu_fixture.hpp"
#include "engine/gpu/target.hpp"
#include "render/fog/prepare.hpp"
#include "render/fog/specialize.hpp"

#include <gtest/gtest.h>

#include <cstring>

std::span<const kelva_engine::gpu::EmbeddedShader> contract_test_shaders();

namespace {

using namespace kelva_engine::gpu;
using namespace kelva_render::fog;
using kelva_engine::assets::Mesh;
using kelva_engine::assets::VertexAttributeValues;

template <class T>
std::vector<uint8_t> raw(std::initializer_list<T> values, int copies) {
    std::vector<uint8_t> out;
    for (int c = 0; c < copies; ++c)
        for (T v : values) {
            uint8_t b[4];
            std::memcpy(b, &v, 4);
            out.insert(out.end(), b, b + 4);
        }
    return out;
}

using FogContract = kelva_test::PipelineTest<contract_test_shaders>;

// A full-screen triangle carrying all ten prepared attributes with distinct values.
Mesh contract_mesh() {
    Mesh mesh;
    using kelva_engine::assets::VertexFormat;
    EXPECT_TRUE(mesh.insert_attribute(kelva_engine::assets::attribute_position,
                                      {VertexFormat::Float32x3, raw<float>({-1, -1, 0, 3, -1, 0, -1, 3, 0}, 1)})
                    .ok());
    for (auto& p : prepared_attributes) {
        uint32_t id = p.attribute.id;
        std::vector<uint8_t> bytes;
        if (p.attribute.format == VertexFormat::Float32x4)
            bytes = raw<float>({float(id), -0.5f, 1e-30f, 3.25f}, 3);
        else if (p.attribute.format == VertexFormat::Sint32x4)
            bytes = raw<int32_t>({-int32_t(id), int32_t(0x80000000u), 4095, -1}, 3);
        else
            bytes = raw<uint32_t>({id, 0xFFFFFFFFu, 16777217u, 0x12345678u}, 3);
        EXPECT_TRUE(mesh.insert_attribute(p.attribute, {p.attribute.format, bytes}).ok());
    }
    return mesh;
}

TEST_F(FogContract, BlockLightTexelsAndAttributesReachTheShaderBitForBit) {
    ModelExtension m;
    float f = 0.125f;
    auto next = [&] { return f = f * -1.5f + 0.001f; };
    for (auto* v : {&m.fog.color, &m.fog.clipping, &m.fog.water, &m.fog.ambient, &m.fog.directional,
                    &m.fog.direction, &m.fog.lighting, &m.parameters, &m.solid_color, &m.compositing, &m.chroma_key,
                    &m.texture_scale})
        for (float& c : *v) c = next();
    for (auto& t : m.fog.table)
        for (float& c : t) c = next();
    for (auto& col : m.placement)
        for (float& c : col) c = next();
    m.texture_layout = {16777217u, 0xFFFFFFFFu, 0x7F800001u, 5u};  // the third is a NaN's bit pattern
    m.calm_water = true;
    auto block = model_uniform_bytes(m);

    // The light image: 8 texels wide, 256 table rows and one light row.
    const uint32_t rows = 257;
    std::vector<uint8_t> texels(8 * rows * 4);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 7 + i / 251);
    auto lights = Image::create(*ctx, {8, rows, VK_FORMAT_R8G8B8A8_UNORM,
                                       VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT});
    ASSERT_TRUE(lights.ok());
    ASSERT_TRUE(lights->upload(std::as_bytes(std::span(texels))).ok());
    auto uniform = Buffer::create(*ctx, block.size(), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, MemoryUse::Upload);
    ASSERT_TRUE(uniform.ok());
    uniform->write(std::as_bytes(std::span(block)));

    Mesh mesh = contract_mesh();
    auto layout = mesh.layout();
    auto interleaved = mesh.interleaved();
    ASSERT_TRUE(interleaved.ok());
    auto vb = Buffer::create(*ctx, interleaved->size(), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, MemoryUse::Upload);
    ASSERT_TRUE(vb.ok());
    vb->write(std::as_bytes(std::span(*interleaved)));
    auto group = cache->bind_group(model_bind_group_layout(), {{50, BufferBinding{&*uniform}}, {51, TextureBinding{&*lights}}});
    ASSERT_TRUE(group.ok()) << group.error().message();

    for (bool terrain : {false, true}) {
        SCOPED_TRACE(terrain ? "terrain locations" : "model locations");
        auto target = ImageTarget::create(*ctx, *cache, 34, 3, VK_FORMAT_R32G32B32A32_UINT, false);
        ASSERT_TRUE(target.ok());
        PipelineDesc desc;
        desc.vertex = {"embedded://kelva_test/contract.glsl"};
        desc.fragment = ShaderRef{"embedded://kelva_test/contract.glsl"};
        desc.buffers = {{layout.stride, {{0, VK_FORMAT_R32G32B32_SFLOAT, layout.find(0)->offset}}}};
        desc.sets = {{"view", {}}, {"mesh", {}}, model_bind_group_layout()};
        desc.pass = target->pass();
        // The specialisation picks the shader variant and the attribute locations.
        auto specialised = terrain ? specialize_terrain(desc, layout, {}) : specialize_model(desc, layout, {});
        ASSERT_TRUE(specialised.ok()) << specialised.error().message();
        auto pipeline = cache->pipeline(desc);
        ASSERT_TRUE(pipeline.ok()) << pipeline.error().message();

        VkCommandBuffer cmd = ctx->begin_frame();
        target->begin(cmd, {0, 0, 0, 0});
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->pipeline);
        VkDescriptorSet set = group->handle();
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->layout, material_bind_group, 1, &set, 0,
                                nullptr);
        VkDeviceSize offset = 0;
        VkBuffer h = vb->handle();
        vkCmdBindVertexBuffers(cmd, 0, 1, &h, &offset);
        vkCmdDraw(cmd, 3, 1, 0, 0);
        target->end(cmd);
        ASSERT_TRUE(ctx->end_frame().ok());
        auto pixels = read_image_now(*ctx, target->color());
        ASSERT_TRUE(pixels.ok());

        for (uint32_t x = 0; x < 34; ++x)
            ASSERT_EQ(std::memcmp(pixels->at(x, 0), &block[x * 16], 16), 0) << "block bytes " << x * 16;
        for (uint32_t x = 0; x < 16; ++x) {
            uint32_t row = x < 8 ? 256 : 0, col = x % 8;
            uint32_t got[4];
            std::memcpy(got, pixels->at(x, 1), 16);
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(got[k], texels[(row * 8 + col) * 4 + k]) << "light texel " << col << "," << row;
        }
        for (uint32_t i = 0; i < 10; ++i) {
            uint32_t id = 83001 + i;
            bool present = terrain ? id != 83010 : id != 83001;
            std::vector<uint8_t> want(16, 0);
            if (present) {
                const auto* values = mesh.attribute(id);
                want.assign(values->bytes.begin(), values->bytes.begin() + 16);
            }
            EXPECT_EQ(std::memcmp(pixels->at(i, 2), want.data(), 16), 0) << "attribute " << id;
        }
    }
}

}  // namespace
