#version 450
// A full-screen triangle blended onto the frame in integer steps, reading the frame itself:
// out = (src * a + dst * (256 - a)) >> 8 per channel, which fixed-function blending cannot give.
#ifdef VERTEX_STAGE
void main() {
    vec2 p = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT_STAGE
layout(input_attachment_index = 0, set = 0, binding = 0) uniform subpassInput frame;
layout(push_constant) uniform Flat { uvec4 colour; } flat_colour;  // rgb, alpha 0..256
layout(location = 0) out vec4 color;
void main() {
    uvec3 dst = uvec3(round(subpassLoad(frame).rgb * 255.0));
    uint a = flat_colour.colour.a;
    uvec3 blended = (flat_colour.colour.rgb * a + dst * (256u - a)) >> 8;
    color = vec4(vec3(blended) / 255.0, 1.0);
}
#endif
