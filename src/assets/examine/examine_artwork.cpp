#include "assets/examine/examine_artwork.hpp"

namespace kelva_assets::examine {

using kelva_base::Error;
using kelva_base::Status;

namespace {

bool face_valid(const ExamineFace& face, std::size_t vertex_count, std::size_t texture_count) {
    if (face.corners.size() < 3 || face.normals.size() != face.corners.size()) return false;
    for (const auto& corner : face.corners)
        if (corner.vertex.value >= vertex_count) return false;
    if (face.texture) return face.texture->value < texture_count;
    return face.solid.has_value();
}

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

Status ExamineArtwork::validate() const {
    for (const auto& [name, model] : models)
        for (const auto& face : model.faces)
            if (!face_valid(face, model.vertices.size(), textures.size()))
                return Error("examine: model " + name + " has an invalid face");
    for (const auto& texture : textures)
        if (texture.width == 0 || texture.height == 0 ||
            std::size_t{texture.width} * texture.height != texture.indices.bytes.size())
            return Error("examine: invalid texture dimensions");
    return {};
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    // A lone trailing character cannot carry a whole byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        const int v = sextet(c);
        if (v < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> held));
        }
    }
    // Leftover bits of a short tail must be zero, or the text is not canonical.
    if ((bits & ((1u << held) - 1)) != 0) return std::nullopt;
    return out;
}

}  // namespace kelva_assets::examine
