#include "assets/startup/dos_raster.hpp"

namespace kelva_assets::startup::dos_raster {

std::array<RasterVertex, 3> shade_triangle(const std::array<RasterVertex, 3>& vertices, bool environment_map) {
    std::array<RasterVertex, 3> out = vertices;
    for (std::size_t i = 0; i < 3; ++i) {
        const RasterVertex& in = vertices[i];
        const float sum = (in.c0 + in.c1) + in.c2;
        const float lit = 1.0f - 0.57735f * sum;
        float grey = (lit * 255.0f) * 0.5f;
        if (grey < 0.0f) grey = 0.0f;
        if (grey > 255.0f) grey = 255.0f;
        out[i].c0 = out[i].c1 = out[i].c2 = grey;
        if (environment_map) {
            out[i].u = in.c0 * 128.0f + 128.0f;
            out[i].v = in.c1 * 128.0f + 128.0f;
        }
    }
    return out;
}

std::array<RasterVertex, 4> project_quad(const std::array<QuadCorner, 4>& corners, const Matrix4& m,
                                         const std::array<float, 3>& eye, float plane) {
    std::array<RasterVertex, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        const QuadCorner& c = corners[i];
        float p[3];
        for (int r = 0; r < 3; ++r) p[r] = ((c.x * m[0][r] + c.y * m[1][r]) + c.z * m[2][r]) + m[3][r];
        const float k = (plane - eye[2]) / (p[2] - eye[2]);
        const float X = (p[0] - eye[0]) * k + eye[0];
        const float Y = (p[1] - eye[1]) * k + eye[1];
        const float W = (p[2] - eye[2]) * k + eye[2];
        const float q = 1.0f / W;
        out[i].x = (X * q) * 960.0f + 640.0f;
        out[i].y = 960.0f - ((Y * q) * 960.0f + 480.0f);
        out[i].q = q;
        out[i].u = c.u;
        out[i].v = c.v;
    }
    return out;
}

}  // namespace kelva_assets::startup::dos_raster
