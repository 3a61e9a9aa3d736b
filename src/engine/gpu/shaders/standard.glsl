#version 450
// The standard material, unlit: base colour x texture x vertex colour, with the alpha mode a
// specialisation constant (0 opaque, 1 mask, 2 blend).
#include "standard_inputs.glsl"

#ifdef VERTEX_STAGE
layout(location = 0) out vec2 out_uv;
layout(location = 1) out vec4 out_color;
void main() {
    out_uv = vertex_uv();
    out_color = vertex_color();
    gl_Position = clip_position();
}
#endif

#ifdef FRAGMENT_STAGE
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
