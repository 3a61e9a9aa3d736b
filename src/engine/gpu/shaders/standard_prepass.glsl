#version 450
// The standard material's prepass: depth, and with NORMAL_PREPASS world normals stored as
// normal * 0.5 + 0.5. Masked materials cut out the same texels as in the main pass (alpha
// mode: specialisation constant 0, as there).
#include "standard_inputs.glsl"

#ifdef VERTEX_STAGE
#ifdef NORMAL_PREPASS
layout(location = 1) in vec3 normal;
layout(location = 2) out vec3 out_normal;
#endif
layout(location = 0) out vec2 out_uv;
layout(location = 1) out float out_alpha;
void main() {
    out_uv = vertex_uv();
    out_alpha = vertex_color().a;
#ifdef NORMAL_PREPASS
    out_normal = transpose(inverse(mat3(mesh.world_from_local))) * normal;
#endif
    gl_Position = clip_position();
}
#endif

#ifdef FRAGMENT_STAGE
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
