#pragma once
// Tests render on Mesa's software driver with validation (synchronisation checks included);
// any validation message fails the test. Without a usable device they skip.
#include "engine/gpu/context.hpp"
#include "engine/gpu/pipeline.hpp"
#include "engine/gpu/shaders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>

namespace kelva_test {

inline void prefer_software_driver() {
    const char* lvp = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (std::filesystem::exists(lvp)) setenv("VK_ICD_FILENAMES", lvp, 0);
}

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefer_software_driver();
        auto created = kelva_engine::gpu::Context::create({.validation = true});
        if (!created) GTEST_SKIP() << "no Vulkan device to render on: " << created.error().message();
        ctx = std::move(created).value();
    }
    void TearDown() override {
        if (!ctx) return;
        ctx->wait_idle();
        auto messages = ctx->take_validation_messages();
        for (auto& m : messages) ADD_FAILURE() << "validation: " << m;
    }
    std::unique_ptr<kelva_engine::gpu::Context> ctx;
};

// A device with a pipeline cache over one table of embedded test shaders.
template <std::span<const kelva_engine::gpu::EmbeddedShader> (*Shaders)()>
class PipelineTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (!ctx) return;
        library.add(Shaders());
        cache = std::make_unique<kelva_engine::gpu::PipelineCache>(*ctx, library);
    }
    void TearDown() override {
        cache.reset();
        GpuTest::TearDown();
    }
    kelva_engine::gpu::ShaderLibrary library;
    std::unique_ptr<kelva_engine::gpu::PipelineCache> cache;
};

}  // namespace kelva_test
