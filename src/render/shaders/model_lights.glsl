// The model material's block and bindings (per-material form).
#ifndef KELVA_MODEL_LIGHTS_GLSL
#define KELVA_MODEL_LIGHTS_GLSL
#extension GL_EXT_samplerless_texture_functions : require
#include "bindings.glsl"
#include "scene_shading.glsl"

struct ModelParameters {
    mat4 placement;
    vec4 parameters;
    vec4 solid_color;
    vec4 compositing;
    vec4 chroma_key;
    uvec4 texture_layout;
    vec4 texture_scale;
    vec4 surface;
};

struct ModelMaterial {
    SceneFog fog;
    ModelParameters model;
};

layout(std140, set = MATERIAL_BIND_GROUP, binding = 50) uniform ModelMaterialBlock {
    ModelMaterial model_material;
};
// The light table: read only with exact texel loads.
layout(set = MATERIAL_BIND_GROUP, binding = 51) uniform texture2D lights;

SceneFog fog;
ModelParameters model;

void load_model_material(uint instance_index) {
    fog = model_material.fog;
    model = model_material.model;
}
#endif
