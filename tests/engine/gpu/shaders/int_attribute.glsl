#version 450
// Passes a signed four-component integer attribute unchanged to an integer target.
#ifdef VERTEX_STAGE
layout(location = 0) in vec2 position;
layout(location = 1) in ivec4 value;
layout(location = 0) flat out ivec4 out_value;
void main() {
    out_value = value;
    gl_Position = vec4(position, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT_STAGE
layout(location = 0) flat in ivec4 value;
layout(location = 0) out uvec4 color;
void main() {
#ifdef NEGATE
    color = uvec4(-value);
#else
    color = uvec4(value);
#endif
}
#endif
