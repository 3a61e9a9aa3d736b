#version 450
// A full-screen triangle whose colour is a specialisation constant.
#ifdef VERTEX_STAGE
void main() {
    vec2 p = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT_STAGE
layout(constant_id = 0) const uint level = 0;
layout(location = 0) out vec4 color;
void main() { color = vec4(float(level) / 255.0, float(255u - level) / 255.0, 0.5, 1.0); }
#endif
