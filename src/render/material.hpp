#pragma once
// Material kinds: the standard material, its extended forms and the stage table each kind
// resolves once at set-up (which shader module serves which of its six stages).
#include "engine/assets/image.hpp"
#include "engine/gpu/standard_material.hpp"
#include "engine/assets/store.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelva_render {

using kelva_engine::gpu::AlphaMode;
using kelva_engine::gpu::StandardMaterial;

// A standard material and an extension record, travelling as one value.
template <class E>
struct ExtendedMaterial {
    StandardMaterial base;
    E extension;
};

// Always considered in this order.
enum class MaterialStage : uint8_t { MainVertex, MainFragment, PrepassVertex, PrepassFragment, DeferredVertex, DeferredFragment };
inline constexpr std::array<MaterialStage, 6> material_stages = {
    MaterialStage::MainVertex,    MaterialStage::MainFragment,   MaterialStage::PrepassVertex,
    MaterialStage::PrepassFragment, MaterialStage::DeferredVertex, MaterialStage::DeferredFragment};

// A shader taken by a stage: its module path (modules are embedded, so "loading" one is
// naming it; a missing module surfaces when a pipeline is built with it).
struct ShaderHandle {
    std::string path;
    bool operator==(const ShaderHandle&) const = default;
};

// Null: the renderer's own shader for the stage.
using StageChoice = std::optional<std::string_view>;
using StageChoices = std::array<StageChoice, 6>;

// At most six (stage, shader) pairs, inline.
class StageTable {
public:
    void add(MaterialStage stage, ShaderHandle shader);
    size_t size() const { return count_; }
    const std::pair<MaterialStage, ShaderHandle>& operator[](size_t i) const { return pairs_[i]; }
    const ShaderHandle* find(MaterialStage stage) const;

private:
    std::array<std::pair<MaterialStage, ShaderHandle>, 6> pairs_{};
    size_t count_ = 0;
};

// The standard material's own stage choices.
inline constexpr std::string_view standard_fragment = kelva_engine::gpu::standard_shader;
inline constexpr std::string_view standard_prepass_fragment = kelva_engine::gpu::standard_prepass_shader;
StageChoices standard_stage_choices();

// Resolves a kind's table: its own choices, and for an extended kind the standard material's
// choice wherever the extension names nothing.
StageTable resolve_stage_table(const StageChoices& own, bool extended);

// The kinds' own choices.
StageChoices model_stage_choices();
StageChoices terrain_stage_choices();
StageChoices shadow_stage_choices();
StageChoices sky_stage_choices();

}  // namespace kelva_render
