#version 450
// Reads the model material through the renderer's interface and writes what it sees, bit for
// bit, to an integer target: row 0 the 544-byte block, row 1 light texels, row 2 the prepared
// attributes 83001 to 83010.
#include "model_lights.glsl"

#ifdef VERTEX_STAGE
layout(location = 0) in vec3 position;
#ifdef PREPARED_MODEL
layout(location = 6) in vec4 model_projected;
layout(location = 7) in ivec4 red;
layout(location = 8) in ivec4 green;
layout(location = 9) in ivec4 blue;
layout(location = 10) in uvec4 texture0;
layout(location = 11) in uvec4 texture1;
layout(location = 12) in uvec4 texture2;
layout(location = 13) in uvec4 texture3;
layout(location = 14) in uvec4 texture4;
#endif
#ifdef PREPARED_TERRAIN
layout(location = 8) in vec4 terrain_projected;
layout(location = 9) in ivec4 red;
layout(location = 10) in ivec4 green;
layout(location = 11) in ivec4 blue;
layout(location = 4) in uvec4 texture0;
layout(location = 12) in uvec4 texture1;
layout(location = 13) in uvec4 texture2;
layout(location = 14) in uvec4 texture3;
layout(location = 15) in uvec4 texture4;
#endif
layout(location = 0) flat out uvec4 attributes[10];
void main() {
    attributes[0] = uvec4(0);
    attributes[9] = uvec4(0);
#ifdef PREPARED_MODEL
    attributes[9] = floatBitsToUint(model_projected);
#endif
#ifdef PREPARED_TERRAIN
    attributes[0] = floatBitsToUint(terrain_projected);
#endif
    attributes[1] = uvec4(red);
    attributes[2] = uvec4(green);
    attributes[3] = uvec4(blue);
    attributes[4] = texture0;
    attributes[5] = texture1;
    attributes[6] = texture2;
    attributes[7] = texture3;
    attributes[8] = texture4;
    gl_Position = vec4(position, 1.0);
}
#endif

#ifdef FRAGMENT_STAGE
layout(location = 0) flat in uvec4 attributes[10];
layout(location = 0) out uvec4 result;

uvec4 block_vector(int i) {
    if (i == 0) return floatBitsToUint(fog.color);
    if (i == 1) return floatBitsToUint(fog.clipping);
    if (i < 18) return floatBitsToUint(fog.table[i - 2]);
    if (i == 18) return floatBitsToUint(fog.water);
    if (i == 19) return floatBitsToUint(fog.ambient);
    if (i == 20) return floatBitsToUint(fog.directional);
    if (i == 21) return floatBitsToUint(fog.direction);
    if (i == 22) return floatBitsToUint(fog.lighting);
    if (i < 27) return floatBitsToUint(model.placement[i - 23]);
    if (i == 27) return floatBitsToUint(model.parameters);
    if (i == 28) return floatBitsToUint(model.solid_color);
    if (i == 29) return floatBitsToUint(model.compositing);
    if (i == 30) return floatBitsToUint(model.chroma_key);
    if (i == 31) return model.texture_layout;
    if (i == 32) return floatBitsToUint(model.texture_scale);
    return floatBitsToUint(model.surface);
}

void main() {
    load_model_material(0u);
    ivec2 p = ivec2(gl_FragCoord.xy);
    if (p.y == 0) {
        result = block_vector(p.x);
    } else if (p.y == 1) {
        // Texels 0-7 of the first light row, then 0-7 of the table's first row.
        ivec2 at = p.x < 8 ? ivec2(p.x, 256) : ivec2(p.x - 8, 0);
        result = uvec4(round(texelFetch(lights, at, 0) * 255.0));
    } else {
        result = p.x < 10 ? attributes[p.x] : uvec4(0);
    }
}
#endif
