#include "engine/gpu/shaders.hpp"

#include <fmt/core.h>

#include <algorithm>

namespace kelva_engine::gpu {

using kelva_base::Error;
using kelva_base::Result;

std::string_view stage_name(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::Vertex: return "vertex";
    case ShaderStage::Fragment: return "fragment";
    case ShaderStage::Compute: return "compute";
    }
    return "?";
}

std::string canonical_defines(std::vector<std::string> defines) {
    std::sort(defines.begin(), defines.end());
    defines.erase(std::unique(defines.begin(), defines.end()), defines.end());
    std::string out;
    for (auto& d : defines) {
        if (!out.empty()) out += ',';
        out += d;
    }
    return out;
}

void ShaderLibrary::add(std::span<const EmbeddedShader> shaders) {
    shaders_.insert(shaders_.end(), shaders.begin(), shaders.end());
}

bool ShaderLibrary::has_module(std::string_view path) const {
    return std::any_of(shaders_.begin(), shaders_.end(), [&](auto& s) { return s.path == path; });
}

Result<std::span<const uint32_t>> ShaderLibrary::find(std::string_view path, ShaderStage stage,
                                                      const std::vector<std::string>& defines) const {
    if (!has_module(path)) return Error(fmt::format("embedded shader module not found: {}", path));
    std::string wanted = canonical_defines(defines);
    for (auto& s : shaders_)
        if (s.path == path && s.stage == stage && s.defines == wanted) return s.words;
    return Error(fmt::format("embedded shader module {} has no {} variant with defines [{}]", path,
                             stage_name(stage), wanted));
}

}  // namespace kelva_engine::gpu
