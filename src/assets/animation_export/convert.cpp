#include "assets/animation_export/convert.hpp"

#include <cmath>

#include <fmt/core.h>

namespace kelva_assets::animation_export {

namespace model3d = olvex::import::model3d;
using kelva_base::Error;

namespace {

template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

FrameEncoding frame_encoding(const model3d::FrameKind& kind) {
    return std::visit(Overload{
                          [](const model3d::FrameCode0&) -> FrameEncoding { return Static3D{}; },
                          [](const model3d::FrameCode2&) -> FrameEncoding { return AnimatedI16{}; },
                          [](const model3d::FrameCode18&) -> FrameEncoding { return AnimatedI16Unscaled{}; },
                          [](const model3d::FrameAbsolute&) -> FrameEncoding { return AnimatedI32{}; },
                          [](const model3d::FrameCompressed& c) -> FrameEncoding {
                              return SoftwareI16{c.reference, c.shift};
                          },
                          [](const model3d::FrameCode8&) -> FrameEncoding { return Static3DC{}; },
                          [](const model3d::FrameUnknown& u) -> FrameEncoding { return UnknownEncoding{u.code}; },
                      },
                      kind);
}

std::optional<FrameEncoding> first_frame_encoding(const model3d::Model3d& model) {
    if (model.frame_entries.empty()) return std::nullopt;
    return frame_encoding(model.frame_entries.front().kind);
}

std::string encoding_text(const std::optional<FrameEncoding>& encoding) {
    if (!encoding) return "None";
    const std::string inner = std::visit(Overload{
                                             [](const Static3D&) -> std::string { return "Static3D"; },
                                             [](const AnimatedI16&) -> std::string { return "AnimatedI16"; },
                                             [](const AnimatedI16Unscaled&) -> std::string { return "AnimatedI16Unscaled"; },
                                             [](const AnimatedI32&) -> std::string { return "AnimatedI32"; },
                                             [](const SoftwareI16& s) -> std::string {
                                                 return fmt::format("SoftwareI16 {{ base_frame: {}, shift: {} }}",
                                                                    s.base_frame, s.shift);
                                             },
                                             [](const Static3DC&) -> std::string { return "Static3DC"; },
                                             [](const UnknownEncoding& u) -> std::string {
                                                 return fmt::format("Unknown({})", u.code);
                                             },
                                         },
                                         *encoding);
    return "Some(" + inner + ")";
}

std::optional<std::string_view> encoding_name(const FrameEncoding& encoding) {
    return std::visit(Overload{
                          [](const Static3D&) -> std::optional<std::string_view> { return "static_3d"; },
                          [](const AnimatedI16&) -> std::optional<std::string_view> { return "animated_i16_absolute"; },
                          [](const AnimatedI16Unscaled&) -> std::optional<std::string_view> {
                              return "animated_i16_absolute";
                          },
                          [](const AnimatedI32&) -> std::optional<std::string_view> { return "animated_i32"; },
                          [](const SoftwareI16&) -> std::optional<std::string_view> { return std::nullopt; },
                          [](const Static3DC&) -> std::optional<std::string_view> { return "static_3dc"; },
                          [](const UnknownEncoding&) -> std::optional<std::string_view> { return std::nullopt; },
                      },
                      encoding);
}

kelva_base::Result<kelva_assets::animation::AnimationModel> convert_model(const model3d::Model3d& model) {
    const auto encoding = first_frame_encoding(model);
    const auto name = encoding ? encoding_name(*encoding) : std::nullopt;
    if (!name) return Error(fmt::format("unsupported frame encoding {}", encoding_text(encoding)));
    if (model.frame_vertices.size() != model.header.num_frames) return Error("incomplete vertex frame table");
    if (model.frame_normals.size() != model.frame_vertices.size()) return Error("incomplete normal frame table");

    kelva_assets::animation::AnimationModel out;
    out.base_positions = model.vertices;
    out.base_normals = model.face_normals;
    const bool indexed = !model.normal_indices.empty();
    std::size_t corner = 0;  // runs over the corners of all faces
    out.faces.reserve(model.faces.size());
    out.corner_normals.reserve(model.faces.size());
    for (const auto& face : model.faces) {
        std::vector<std::uint32_t> vertices;
        std::vector<std::optional<kelva_assets::animation::Float3>> normals;
        for (const auto& c : face.corners) {
            vertices.push_back(c.vertex_index);
            std::optional<std::uint64_t> index;
            if (!indexed)
                index = c.vertex_index;
            else if (corner < model.normal_indices.size())
                index = model.normal_indices[corner];
            ++corner;
            std::optional<kelva_assets::animation::Float3> normal;
            if (index && *index < model.vertex_normals.size()) {
                const auto& n = model.vertex_normals[*index];
                const float length2 = (n[0] * n[0] + n[1] * n[1]) + n[2] * n[2];
                // Zero, subnormal, infinite or NaN lengths give no direction.
                if (length2 > 0.0f && std::isnormal(length2)) normal = n;
            }
            normals.push_back(normal);
        }
        out.faces.push_back(std::move(vertices));
        out.corner_normals.push_back(std::move(normals));
    }
    out.encoding = std::string(*name);
    out.positions = model.frame_vertices;
    out.normals = model.frame_normals;
    out.radius = static_cast<float>(model.header.radius) * 0.00390625f;
    return out;
}

}  // namespace kelva_assets::animation_export
