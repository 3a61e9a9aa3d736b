#pragma once
// Tests render on Mesa's software driver with validation (synchronisation checks included);
// any validation message fails the test. Without a usable device they skip.
#include "engine/app/app.hpp"
#include "engine/gpu/context.hpp"
#include "engine/gpu/render_world.hpp"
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

// An application with a render world on a validated device; any validation message fails the
// test once rendering has finished.
class RenderAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefer_software_driver();
        auto module = kelva_engine::gpu::RenderModule::create({.context = {.validation = true}});
        if (!module) GTEST_SKIP() << "no Vulkan device to render on: " << module.error().chained();
        app.add_module(std::move(module).value());
        ready = true;
    }
    void TearDown() override {
        if (!ready) return;
        kelva_engine::gpu::finish_rendering(app);
        auto& device = render_world().resource<kelva_engine::gpu::RenderDevice>();
        for (auto& m : device.ctx->take_validation_messages()) ADD_FAILURE() << "validation: " << m;
    }
    kelva_engine::World& render_world() { return kelva_engine::gpu::render_app(app)->world(); }
    kelva_engine::App app;
    bool ready = false;
};

}  // namespace kelva_test
