// What the standard material's passes read: the mesh attributes, the material block and its
// texture, and the alpha mode (specialisation constant 0: 0 opaque, 1 mask, 2 blend). The
// main pass and the prepass must agree on all of it, so both take it from here.
#ifndef KELVA_STANDARD_INPUTS_GLSL
#define KELVA_STANDARD_INPUTS_GLSL
#include "view.glsl"

#ifdef VERTEX_STAGE
layout(location = 0) in vec3 position;
#ifdef VERTEX_UVS
layout(location = 2) in vec2 uv;
#endif
#ifdef VERTEX_COLORS
layout(location = 5) in vec4 color;
#endif

// Meshes without texture coordinates or colours read as (0, 0) and opaque white.
vec2 vertex_uv() {
#ifdef VERTEX_UVS
    return uv;
#else
    return vec2(0.0);
#endif
}

vec4 vertex_color() {
#ifdef VERTEX_COLORS
    return color;
#else
    return vec4(1.0);
#endif
}

vec4 clip_position() { return view.clip_from_world * (mesh.world_from_local * vec4(position, 1.0)); }
#endif

#ifdef FRAGMENT_STAGE
layout(std140, set = MATERIAL_BIND_GROUP, binding = 0) uniform StandardMaterialBlock {
    vec4 base_color;
    vec4 emissive;
    vec4 alpha;  // x: cut-off
} material;
layout(set = MATERIAL_BIND_GROUP, binding = 1) uniform texture2D base_color_texture;
layout(set = MATERIAL_BIND_GROUP, binding = 2) uniform sampler base_color_sampler;
layout(constant_id = 0) const uint alpha_mode = 0;
#endif
#endif
