// The fog and lighting block shared by models and terrain (368 bytes, std140).
#ifndef KELVA_SCENE_SHADING_GLSL
#define KELVA_SCENE_SHADING_GLSL
struct SceneFog {
    vec4 color;
    vec4 clipping;
    vec4 table[16];
    vec4 water;
    vec4 ambient;
    vec4 directional;
    vec4 direction;
    vec4 lighting;
};
#endif
