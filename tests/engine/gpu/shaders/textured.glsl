#version 450
// A triangle given in clip space, textured through one combined sampler.
#ifdef VERTEX_STAGE
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec2 out_uv;
void main() {
    out_uv = uv;
    gl_Position = vec4(position, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT_STAGE
layout(set = 0, binding = 0) uniform sampler2D base_color;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main() { color = texture(base_color, uv); }
#endif
