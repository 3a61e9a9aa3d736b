#version 450
// The standard material's prepass: depth, and with NORMAL_PREPASS world normals stored as
// normal * 0.5 + 0.5. Masked materials cut out the same texels as in the main pass (alpha
// mode: specialisation constant 0, as there).
#include "view.glsl"

#ifdef VERTEX_STAGE
layout(location = 0) in vec3 position;
#ifdef NORMAL_PREPASS
layout(location = 1) in vec3 normal;
layout(location = 2) out vec3 out_normal;
#endif
#ifdef VERTEX_UVS
layout(location = 2) in vec2 uv;
#endif
#ifdef VERTEX_COLORS
layout(location = 5) in vec4 color;
#endif
layout(location = 0) out vec2 out_uv;
layout(location = 1) out float out_alpha;
void main() {
#ifdef VERTEX_UVS
    out_uv = uv;
#else
    out_uv = vec2(0.0);
#endif
#ifdef VERTEX_COLORS
    out_alpha = color.a;
#else
    out_alpha = 1.0;
#endif
#ifdef NORMAL_PREPASS
    out_normal = transpose(inverse(mat3(mesh.world_from_local))) * normal;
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
layout(location = 1) in float alpha;
#ifdef NORMAL_PREPASS
layout(location = 2) in vec3 normal;
layout(location = 0) out vec4 result;
#endif
void main() {
    if (alpha_mode == 1u) {
        float a = material.base_color.a * texture(sampler2D(base_color_texture, base_color_sampler), uv).a * alpha;
        if (a < material.alpha.x) discard;
    }
#ifdef NORMAL_PREPASS
    vec3 n = normalize(normal);
    if (!gl_FrontFacing) n = -n;
    result = vec4(n * 0.5 + 0.5, 1.0);
#endif
}
#endif
