#version 450
// The standard material, unlit: base colour x texture x vertex colour, with the alpha mode a
// specialisation constant (0 opaque, 1 mask, 2 blend).
#include "view.glsl"

#ifdef VERTEX_STAGE
layout(location = 0) in vec3 position;
#ifdef VERTEX_UVS
layout(location = 2) in vec2 uv;
#endif
#ifdef VERTEX_COLORS
layout(location = 5) in vec4 color;
#endif
layout(location = 0) out vec2 out_uv;
layout(location = 1) out vec4 out_color;
void main() {
#ifdef VERTEX_UVS
    out_uv = uv;
#else
    out_uv = vec2(0.0);
#endif
#ifdef VERTEX_COLORS
    out_color = color;
#else
    out_color = vec4(1.0);
#endif
    gl_Position = view.clip_from_world * (mesh.world_from_local * vec4(position, 1.0));
}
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

layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 color;
layout(location = 0) out vec4 result;
void main() {
    vec4 c = material.base_color * texture(sampler2D(base_color_texture, base_color_sampler), uv) * color;
    if (alpha_mode == 1u && c.a < material.alpha.x) discard;
    if (alpha_mode == 0u) c.a = 1.0;
    result = c;
}
#endif
