#pragma once
// Embedded shader modules. GLSL sources are compiled at build time, once per stage and per
// variant (a set of defines that changes bindings or inputs), and linked into the program as
// SPIR-V tables. A module is addressed by its asset path, "embedded://<library>/<name>.glsl".
// Value switches are not variants: they are specialisation constants of one variant.
#include "base/error.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelva_engine::gpu {

enum class ShaderStage : uint8_t { Vertex, Fragment, Compute };
std::string_view stage_name(ShaderStage stage);

// One compiled stage of one variant, as the build writes it.
struct EmbeddedShader {
    std::string_view path;     // "embedded://kelva_render/unlit.glsl"
    ShaderStage stage;
    std::string_view defines;  // sorted, comma-separated; empty for the plain variant
    std::span<const uint32_t> words;
};

// A define set in canonical form: sorted, without duplicates, joined by commas.
std::string canonical_defines(std::vector<std::string> defines);

class ShaderLibrary {
public:
    void add(std::span<const EmbeddedShader> shaders);

    bool has_module(std::string_view path) const;
    // Fails with "embedded shader module not found: PATH" for an unknown path, and with a
    // message naming the module, stage and defines when that variant was not built.
    kelva_base::Result<std::span<const uint32_t>> find(std::string_view path, ShaderStage stage,
                                                        const std::vector<std::string>& defines) const;

    std::span<const EmbeddedShader> all() const { return shaders_; }

private:
    std::vector<EmbeddedShader> shaders_;
};

}  // namespace kelva_engine::gpu

// The engine's own compiled shader variants ("embedded://kelva_engine/...").
std::span<const kelva_engine::gpu::EmbeddedShader> kelva_engine_shaders();
