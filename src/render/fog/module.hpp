#pragma once
// Setting up the fog material kinds: each kind's store in the main world, and, where the app
// renders, its stage table and its per-frame copy into the render world.
#include "engine/app/app.hpp"
#include "render/fog/prepare.hpp"
#include "render/material.hpp"
#include "render/material_extraction.hpp"

namespace kelva_render::fog {

// A kind's stage table, kept in the render world for the whole run.
template <class M>
struct MaterialStages {
    StageTable table;
};

// The render world's prepared copies of a kind.
using RenderModelMaterials = RenderMaterials<ModelMaterial, PreparedModel>;
using RenderTerrainMaterials = RenderMaterials<TerrainMaterial, PreparedTerrain>;
using RenderShadowMaterials = RenderMaterials<ShadowMaterial, StandardMaterial>;

void add_model_kind(kelva_engine::App& app);
void add_terrain_kind(kelva_engine::App& app);
void add_shadow_kind(kelva_engine::App& app);

}  // namespace kelva_render::fog
