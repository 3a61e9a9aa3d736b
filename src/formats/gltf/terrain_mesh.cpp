#include "formats/gltf/terrain_mesh.hpp"

#include <cmath>
#include <optional>
#include <string>

namespace olvex::gltf {

const std::array<std::uint16_t, 128> kTerrainHeights = {
    0,    40,   40,   40,   80,   80,   80,   120,  120,  120,  160,  160,  160,  200,  200,  200,
    240,  240,  240,  280,  280,  320,  320,  320,  360,  360,  400,  400,  400,  440,  440,  480,
    480,  480,  520,  520,  560,  560,  600,  600,  600,  640,  640,  680,  680,  720,  720,  760,
    760,  800,  800,  840,  840,  880,  880,  920,  920,  960,  1000, 1000, 1040, 1040, 1080, 1120,
    1120, 1160, 1160, 1200, 1240, 1240, 1280, 1320, 1320, 1360, 1400, 1440, 1440, 1480, 1520, 1560,
    1600, 1600, 1640, 1680, 1720, 1760, 1800, 1840, 1880, 1920, 1960, 2000, 2040, 2080, 2120, 2200,
    2240, 2280, 2320, 2400, 2440, 2520, 2560, 2640, 2680, 2760, 2840, 2920, 3000, 3080, 3160, 3240,
    3360, 3440, 3560, 3680, 3800, 3960, 4080, 4280, 4440, 4680, 4920, 5200, 5560, 6040, 6680, 7760,
};

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

void add_to(Vec3& sum, const Vec3& v) {
    sum[0] += v[0];
    sum[1] += v[1];
    sum[2] += v[2];
}

// Texture coordinates of the corners P00, P01, P10, P11 by rotation.
constexpr Vec2 kUv[4][4] = {
    {{0, 1}, {1, 1}, {0, 0}, {1, 0}},
    {{1, 1}, {1, 0}, {0, 1}, {0, 0}},
    {{1, 0}, {0, 0}, {1, 1}, {0, 1}},
    {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
};

}  // namespace

std::vector<std::array<Vec3, 2>> terrain_face_normals(std::span<const Vec3> p, std::size_t stride,
                                                      std::size_t cells) {
    std::vector<std::array<Vec3, 2>> out;
    out.reserve(cells * cells);
    for (std::size_t r = 0; r < cells; ++r) {
        for (std::size_t c = 0; c < cells; ++c) {
            const Vec3& p00 = p[r * stride + c];
            const Vec3& p01 = p[r * stride + c + 1];
            const Vec3& p10 = p[(r + 1) * stride + c];
            const Vec3& p11 = p[(r + 1) * stride + c + 1];
            out.push_back({cross(sub(p11, p00), sub(p01, p00)), cross(sub(p00, p11), sub(p10, p11))});
        }
    }
    return out;
}

std::vector<Vec3> terrain_vertex_normals(std::span<const std::array<Vec3, 2>> f, std::size_t points,
                                         std::size_t cells) {
    std::vector<Vec3> out;
    out.reserve(points * points);
    const std::size_t last = points - 1;
    for (std::size_t r = 0; r < points; ++r) {
        for (std::size_t c = 0; c < points; ++c) {
            Vec3 sum{0.0f, 0.0f, 0.0f};
            if (r > 0 && c > 0) {
                add_to(sum, f[(r - 1) * cells + (c - 1)][0]);
                add_to(sum, f[(r - 1) * cells + (c - 1)][1]);
            }
            if (r > 0 && c < last) add_to(sum, f[(r - 1) * cells + c][1]);
            if (r < last && c > 0) add_to(sum, f[r * cells + (c - 1)][0]);
            if (r < last && c < last) {
                add_to(sum, f[r * cells + c][0]);
                add_to(sum, f[r * cells + c][1]);
            }
            const float length2 = sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2];
            const float g = 1.0f / std::sqrt(length2);
            if (std::isfinite(g) && g > 0.0f) {
                out.push_back({sum[0] * g, sum[1] * g, sum[2] * g});
            } else {
                out.push_back({0.0f, 1.0f, 0.0f});
            }
        }
    }
    return out;
}

void push_terrain_vertex(PrimitiveBuffers& primitive, const Vec3& position, const Vec3& normal, const Vec2& uv) {
    primitive.indices.push_back(static_cast<std::uint32_t>(primitive.positions.size()));
    primitive.positions.push_back(position);
    primitive.normals.push_back(normal);
    primitive.texcoords.push_back(uv);
    widen_bounds(primitive, position);
}

OlvexResult<std::vector<PrimitiveBuffers>> build_terrain_primitives(const std::array<TerrainSection, 4>& sections,
                                                                    std::uint16_t texture_set) {
    for (std::size_t s = 0; s < 4; ++s) {
        if (sections[s].size() < 3 * kQuadrantPlane) {
            return OlvexError::conversion("terrain section " + std::to_string(s) + " holds " +
                                          std::to_string(sections[s].size()) + " bytes, fewer than its maps need (" +
                                          std::to_string(3 * kQuadrantPlane) + ")");
        }
    }
    constexpr std::size_t n = kTerrainPoints;
    std::vector<std::uint8_t> heights(n * n), textures(n * n);
    for (std::size_t s = 0; s < 4; ++s) {
        const std::size_t row0 = s < 2 ? 0 : kQuadrantSide;
        const std::size_t col0 = s % 2 == 0 ? 0 : kQuadrantSide;
        for (std::size_t k = 0; k < kQuadrantSide; ++k) {
            for (std::size_t j = 0; j < kQuadrantSide; ++j) {
                heights[(row0 + k) * n + col0 + j] = sections[s][k * kQuadrantSide + j];
                textures[(row0 + k) * n + col0 + j] = sections[s][2 * kQuadrantPlane + k * kQuadrantSide + j];
            }
        }
    }

    std::vector<Vec3> points(n * n);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            points[r * n + c] = {static_cast<float>(c) * -12.8f,
                                 static_cast<float>(kTerrainHeights[heights[r * n + c] & 0x7F]) / 20.0f,
                                 static_cast<float>(r) * -12.8f};
        }
    }
    const auto faces = terrain_face_normals(points, n, kTerrainCells);
    const auto normals = terrain_vertex_normals(faces, n, kTerrainCells);

    // Six corners a cell: sizing each texture's buffers up front spares the
    // growth copies of a quarter million cells.
    std::array<std::size_t, 64> cells_of{};
    for (std::size_t r = 0; r < kTerrainCells; ++r)
        for (std::size_t c = 0; c < kTerrainCells; ++c) ++cells_of[textures[r * n + c] & 0x3F];
    std::array<std::optional<PrimitiveBuffers>, 64> by_texture;
    for (std::size_t r = 0; r < kTerrainCells; ++r) {
        for (std::size_t c = 0; c < kTerrainCells; ++c) {
            const std::uint8_t code = textures[r * n + c];
            const std::uint8_t number = code & 0x3F;
            const Vec2* uv = kUv[code >> 6];
            auto& slot = by_texture[number];
            if (!slot) {
                slot = empty_primitive(TerrainTextureKey{texture_set, number}, false);
                const std::size_t corners = 6 * cells_of[number];
                slot->positions.reserve(corners);
                slot->normals.reserve(corners);
                slot->texcoords.reserve(corners);
                slot->indices.reserve(corners);
            }
            PrimitiveBuffers& prim = *slot;
            const std::size_t p00 = r * n + c, p01 = p00 + 1, p10 = p00 + n, p11 = p10 + 1;
            push_terrain_vertex(prim, points[p00], normals[p00], uv[0]);
            push_terrain_vertex(prim, points[p11], normals[p11], uv[3]);
            push_terrain_vertex(prim, points[p01], normals[p01], uv[1]);
            push_terrain_vertex(prim, points[p11], normals[p11], uv[3]);
            push_terrain_vertex(prim, points[p00], normals[p00], uv[0]);
            push_terrain_vertex(prim, points[p10], normals[p10], uv[2]);
        }
    }
    std::vector<PrimitiveBuffers> out;
    for (auto& slot : by_texture)
        if (slot && !slot->indices.empty()) out.push_back(std::move(*slot));
    return out;
}

}  // namespace olvex::gltf
