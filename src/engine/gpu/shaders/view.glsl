// The view block and the per-draw mesh transform every renderer shader sees.
#ifndef KELVA_VIEW_GLSL
#define KELVA_VIEW_GLSL
#include "bindings.glsl"
layout(std140, set = VIEW_BIND_GROUP, binding = 0) uniform ViewBlock {
    mat4 clip_from_world;
    mat4 world_from_view;
    vec4 viewport;  // x, y, width, height in pixels
} view;
layout(push_constant) uniform MeshBlock {
    mat4 world_from_local;
} mesh;
#endif
