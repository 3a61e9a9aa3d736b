#include "render/material.hpp"

namespace kelva_render {

namespace {
size_t index_of(MaterialStage s) { return size_t(s); }
}  // namespace

void StageTable::add(MaterialStage stage, ShaderHandle shader) {
    if (count_ < pairs_.size()) pairs_[count_++] = {stage, std::move(shader)};
}

const ShaderHandle* StageTable::find(MaterialStage stage) const {
    for (size_t i = 0; i < count_; ++i)
        if (pairs_[i].first == stage) return &pairs_[i].second;
    return nullptr;
}

StageChoices standard_stage_choices() {
    StageChoices c{};
    c[index_of(MaterialStage::MainFragment)] = standard_fragment;
    c[index_of(MaterialStage::PrepassFragment)] = standard_prepass_fragment;
    c[index_of(MaterialStage::DeferredFragment)] = standard_fragment;
    return c;
}

StageTable resolve_stage_table(const StageChoices& own, bool extended) {
    StageChoices standard = standard_stage_choices();
    StageTable table;
    for (MaterialStage stage : material_stages) {
        StageChoice choice = own[index_of(stage)];
        if (!choice && extended) choice = standard[index_of(stage)];
        if (choice) table.add(stage, ShaderHandle{std::string(*choice)});
    }
    return table;
}

StageChoices model_stage_choices() {
    StageChoices c{};
    c[index_of(MaterialStage::MainVertex)] = "embedded://kelva_render/scene_fog.glsl";
    c[index_of(MaterialStage::MainFragment)] = "embedded://kelva_render/scene_fog.glsl";
    c[index_of(MaterialStage::PrepassFragment)] = "embedded://kelva_render/model_prepass.glsl";
    return c;
}

StageChoices terrain_stage_choices() {
    StageChoices c{};
    c[index_of(MaterialStage::MainVertex)] = "embedded://kelva_render/terrain.glsl";
    c[index_of(MaterialStage::MainFragment)] = "embedded://kelva_render/terrain.glsl";
    return c;
}

StageChoices shadow_stage_choices() { return {}; }

StageChoices sky_stage_choices() {
    StageChoices c{};
    c[index_of(MaterialStage::MainVertex)] = "embedded://kelva_render/sky.glsl";
    c[index_of(MaterialStage::MainFragment)] = "embedded://kelva_render/sky.glsl";
    return c;
}

}  // namespace kelva_render
