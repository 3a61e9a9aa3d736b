#include "formats/import/glide_splash_dll/splash_animation.hpp"

#include <cmath>
#include <cstring>

#include "base/bytes.hpp"

namespace olvex::import::glide_splash_dll {

OlvexError splash_error(const std::string& reason) { return OlvexError::parse("Windows Glide splash: " + reason); }

OlvexResult<Bytes> SplashReader::read_bytes(std::uint64_t n) {
    if (reader_.position() > UINT64_MAX - n) return splash_error("range overflow");
    auto out = reader_.bytes(n);
    if (!out) return splash_error("truncated data");
    return *out;
}

OlvexResult<std::uint32_t> SplashReader::read_u32() {
    auto value = reader_.u32le();
    if (!value) return splash_error("truncated data");
    return *value;
}

OlvexResult<std::uint8_t> SplashReader::read_u8() {
    auto value = reader_.u8();
    if (!value) return splash_error("truncated data");
    return *value;
}

OlvexResult<std::uint32_t> SplashReader::read_count(std::uint64_t element_size) {
    KELVA_TRY_ASSIGN(auto count, read_u32());
    if (remaining() / element_size < count) {
        unread(4);
        return splash_error("count exceeds remaining resource");
    }
    return count;
}

OlvexResult<float> SplashReader::read_f32() {
    auto value = reader_.f32le();
    if (!value) return splash_error("truncated data");
    if (!std::isfinite(*value)) {
        unread(4);
        return splash_error("non-finite authored value");
    }
    return *value;
}

template <std::size_t N>
OlvexResult<std::array<float, N>> SplashReader::read_floats() {
    const std::size_t start = position();
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        auto f = read_f32();
        if (!f) {
            (void)reader_.seek(start);
            return std::move(f).error();
        }
        out[i] = *f;
    }
    return out;
}

OlvexResult<std::array<float, 2>> SplashReader::read_vec2() { return read_floats<2>(); }
OlvexResult<std::array<float, 6>> SplashReader::read_f32x6() { return read_floats<6>(); }
OlvexResult<std::array<float, 7>> SplashReader::read_f32x7() { return read_floats<7>(); }
OlvexResult<Matrix> SplashReader::read_matrix() { return read_floats<16>(); }

namespace {

std::uint8_t widen(std::uint32_t value, std::uint32_t max) { return static_cast<std::uint8_t>(value * 255 / max); }

}  // namespace

OlvexResult<SplashAnimation> parse_splash_animation(Bytes payload) {
    if (payload.size() <= 23) return splash_error("truncated data");
    if (std::memcmp(payload.data(), kAnimVersion, 24) != 0) return splash_error("unsupported ANIM version");
    if (payload.size() <= 31) return splash_error("truncated data");
    SplashReader r(payload);
    KELVA_TRY_ASSIGN(auto version, r.read_bytes(24));
    (void)version;
    KELVA_TRY_ASSIGN(auto frame_count, r.read_u32());
    KELVA_TRY_ASSIGN(auto frame_rate, r.read_u32());
    if (frame_count != kAnimFrames || frame_rate != kAnimFrameRate) return splash_error("unsupported animation cadence");

    SplashAnimation anim;
    anim.frame_rate = frame_rate;

    KELVA_TRY_ASSIGN(auto texture_count, r.read_count(24));
    for (std::uint32_t t = 0; t < texture_count; ++t) {
        KELVA_TRY_ASSIGN(auto smallest, r.read_u32());
        KELVA_TRY_ASSIGN(auto largest, r.read_u32());
        KELVA_TRY_ASSIGN(auto aspect, r.read_u32());
        KELVA_TRY_ASSIGN(auto format, r.read_u32());
        if (smallest != 8 || largest > 8 || aspect != 3 || format != 10)
            return splash_error("unsupported texture descriptor");
        KELVA_TRY_ASSIGN(auto reserved, r.read_u32());
        (void)reserved;
        KELVA_TRY_ASSIGN(auto size, r.read_count(1));
        KELVA_TRY_ASSIGN(auto data, r.read_bytes(size));
        const std::uint32_t side = 256u >> largest;
        if (data.size() < std::uint64_t(side) * side * 2) return splash_error("truncated texture mip chain");
        SplashTexture texture;
        texture.width = side;
        texture.height = side;
        texture.rgba.resize(std::size_t(side) * side * 4);
        for (std::size_t i = 0; i < std::size_t(side) * side; ++i) {
            const std::uint32_t texel = kelva_base::load_u16le(data.data() + 2 * i);
            texture.rgba[4 * i] = widen(texel >> 11, 31);
            texture.rgba[4 * i + 1] = widen((texel >> 5) & 63, 63);
            texture.rgba[4 * i + 2] = widen(texel & 31, 31);
            texture.rgba[4 * i + 3] = 255;
        }
        anim.textures.push_back(std::move(texture));
    }

    KELVA_TRY_ASSIGN(auto group_count, r.read_count(4));
    std::vector<std::uint32_t> group_textures;
    for (std::uint32_t g = 0; g < group_count; ++g) {
        KELVA_TRY_ASSIGN(auto kind, r.read_u32());
        if (kind != 1) return splash_error("unsupported material group");
        KELVA_TRY_ASSIGN(auto unused, r.read_f32x6());
        (void)unused;
        KELVA_TRY_ASSIGN(auto texture, r.read_u32());
        if (texture >= anim.textures.size()) return splash_error("material texture index is out of range");
        group_textures.push_back(texture);
    }

    KELVA_TRY_ASSIGN(auto slot_count, r.read_count(4));
    std::vector<std::optional<SplashMesh>> slots(slot_count);
    anim.mesh_flags.assign(slot_count, 0);
    for (;;) {
        KELVA_TRY_ASSIGN(auto slot, r.read_u32());
        if (slot == 0xFFFFFFFFu) break;
        if (slot >= slot_count || slots[slot]) return splash_error("invalid or repeated geometry slot");
        KELVA_TRY_ASSIGN(auto flags, r.read_u32());
        if (flags & ~8u) return splash_error("unsupported geometry flags");
        SplashMesh mesh;
        KELVA_TRY_ASSIGN(auto face_count, r.read_count(12));
        mesh.faces.reserve(face_count);
        for (std::uint32_t f = 0; f < face_count; ++f) {
            SplashFace face;
            for (int k = 0; k < 3; ++k) {
                KELVA_TRY_ASSIGN(auto index, r.read_u32());
                face.vertices[k] = index;
            }
            face.material = 0;
            face.antialiased_edges = 7;
            mesh.faces.push_back(face);
        }
        KELVA_TRY_ASSIGN(auto vertex_count, r.read_count(24));
        mesh.vertices.reserve(vertex_count);
        for (std::uint32_t v = 0; v < vertex_count; ++v) {
            KELVA_TRY_ASSIGN(auto values, r.read_f32x6());
            if (values[3] == 0.0f && values[4] == 0.0f && values[5] == 0.0f) return splash_error("zero vertex normal");
            mesh.vertices.push_back({{values[0], values[1], values[2]}, {values[3], values[4], values[5]}, {0, 0}});
        }
        for (const SplashFace& face : mesh.faces)
            for (std::uint32_t index : face.vertices)
                if (index >= vertex_count) return splash_error("triangle vertex index is out of range");
        KELVA_TRY_ASSIGN(auto uv_count, r.read_count(8));
        for (std::uint32_t u = 0; u < uv_count; ++u) {
            KELVA_TRY_ASSIGN(auto uv, r.read_vec2());
            if (u < mesh.vertices.size()) mesh.vertices[u].uv = uv;
        }
        anim.mesh_flags[slot] = static_cast<std::uint8_t>(flags / 8);
        slots[slot] = std::move(mesh);
    }
    for (auto& slot : slots) {
        if (!slot) return splash_error("unfilled geometry slot");
        anim.meshes.push_back(std::move(*slot));
    }

    std::vector<SplashDraw> current;
    std::optional<std::uint32_t> material;
    std::optional<std::pair<float, Matrix>> camera;
    std::uint8_t alpha = 255;
    std::array<float, 3> first{}, second{};
    for (;;) {
        auto op_result = r.read_u8();
        if (!op_result) return splash_error("incomplete animation command stream");
        switch (*op_result) {
            case 2:
                anim.frames.push_back(std::move(current));
                current.clear();
                break;
            case 3: {
                KELVA_TRY_ASSIGN(auto mesh, r.read_u32());
                KELVA_TRY_ASSIGN(auto unused, r.read_u32());
                (void)unused;
                KELVA_TRY_ASSIGN(auto model, r.read_matrix());
                if (mesh >= slot_count) return splash_error("draw geometry index is out of range");
                if (!material) return splash_error("draw has no material");
                if (!camera) return splash_error("draw has no camera");
                current.push_back(SplashDraw{model, camera->second, mesh, group_textures[*material], camera->first,
                                             first, second, alpha});
                break;
            }
            case 4: {
                KELVA_TRY_ASSIGN(auto angle, r.read_f32());
                if (!(angle > 0.0f && angle < 3.1415927f)) return splash_error("invalid camera field of view");
                KELVA_TRY_ASSIGN(auto matrix, r.read_matrix());
                camera = std::make_pair(angle, matrix);
                break;
            }
            case 5:
                if (r.remaining() != 0 || anim.frames.size() != kAnimFrames)
                    return splash_error("incomplete animation command stream");
                anim.pending_draws = std::move(current);
                return anim;
            case 6: {
                KELVA_TRY_ASSIGN(auto group, r.read_u32());
                if (group >= group_count) return splash_error("material group index is out of range");
                material = group;
                break;
            }
            case 7: {
                KELVA_TRY_ASSIGN(auto light, r.read_f32x7());
                if (light[0] != 0.0f || light[1] != 0.0f || light[2] != 0.0f)
                    return splash_error("unsupported directional light color");
                break;
            }
            case 8: {
                KELVA_TRY_ASSIGN(auto toggle, r.read_u8());
                if (toggle != 1) return splash_error("unsupported auxiliary toggle");
                break;
            }
            case 9: {
                KELVA_TRY_ASSIGN(auto colour, r.read_u32());
                alpha = (colour == 0 || colour == 0xFF000000u) ? 255 : static_cast<std::uint8_t>(colour >> 24);
                break;
            }
            case 14: {
                KELVA_TRY_ASSIGN(auto light, r.read_f32x7());
                first = {light[0], light[1], light[2]};
                second = {light[4], light[5], light[6]};
                break;
            }
            case 11:
            case 12:
            case 13: break;
            default: return splash_error("unsupported animation command");
        }
    }
}

}  // namespace olvex::import::glide_splash_dll
