#pragma once
// The collision records of the player document (static and live models, the
// model visibility tree) and the checks every writer and reader runs on them.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/json_record.hpp"

namespace kelva_assets::player_export {

using Vec3 = std::array<float, 3>;
using TextureRef = std::array<std::uint16_t, 2>;  // texture set, texture index

struct CollisionSubobject {
    Vec3 center{};
    float radius = 0.0f;
    std::optional<Vec3> extents;
    std::vector<std::uint32_t> faces;
    bool operator==(const CollisionSubobject&) const = default;
};

struct CollisionGeometry {
    std::optional<std::array<std::uint8_t, 4>> version;
    float radius = 0.0f;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;  // one per face
    std::vector<std::vector<std::uint32_t>> faces;
    std::optional<std::vector<std::optional<TextureRef>>> textures;
    std::vector<CollisionSubobject> subobjects;
    bool operator==(const CollisionGeometry&) const = default;
};

// Written as one flat object: flags, then the geometry's fields.
struct StaticCollisionModel : CollisionGeometry {
    std::uint8_t flags = 0;
    bool operator==(const StaticCollisionModel&) const = default;
};

struct StaticPlacement {
    std::uint32_t id = 0;
    std::string model;
    std::array<std::int32_t, 3> position{};
    std::array<std::int32_t, 9> rotation{};
    bool operator==(const StaticPlacement&) const = default;
};

struct VisibilityNode {
    std::array<std::optional<std::uint32_t>, 8> children{};
    std::vector<std::uint16_t> objects;
    bool operator==(const VisibilityNode&) const = default;
};

struct ModelVisibility {
    std::array<std::int32_t, 3> center{};
    std::uint32_t half_extent = 0;
    std::vector<VisibilityNode> nodes;
    bool operator==(const ModelVisibility&) const = default;
};

struct ActorCollisionModels {
    std::uint64_t object_count = 0;
    std::map<std::string, CollisionGeometry> models;
    std::map<std::uint32_t, std::string> instances;
    std::map<std::uint32_t, std::uint8_t> collision_flags;
    std::map<std::uint32_t, std::string> unsupported;
    std::map<std::uint32_t, std::string> transients;
    std::map<std::uint32_t, std::string> transient_unsupported;
    bool operator==(const ActorCollisionModels&) const = default;
};

struct CollisionScene {
    std::optional<std::int32_t> sphere_object_scale;
    std::optional<ModelVisibility> model_visibility;
    std::optional<ActorCollisionModels> actor_models;
    std::vector<StaticPlacement> placements;
    std::map<std::string, StaticCollisionModel> models;
    std::map<std::string, std::string> unsupported;
    std::optional<std::map<std::uint16_t, std::uint8_t>> texture_surfaces;
    bool operator==(const CollisionScene&) const = default;
};

kelva_base::Status check_collision_geometry(const CollisionGeometry& geometry);
// Walks without recursion: a deep or cyclic tree cannot exhaust the stack.
kelva_base::Status check_model_visibility(const ModelVisibility& visibility);
kelva_base::Status check_actor_models(const ActorCollisionModels& models);
kelva_base::Status check_collision_scene(const CollisionScene& scene);

}  // namespace kelva_assets::player_export

namespace kelva_base::json {

namespace pe_ = kelva_assets::player_export;

template <>
struct Record<pe_::CollisionSubobject> {
    static constexpr std::string_view name = "CollisionSubobject";
    static constexpr auto fields =
        std::make_tuple(field("center", &pe_::CollisionSubobject::center), field("radius", &pe_::CollisionSubobject::radius),
                        field("extents", &pe_::CollisionSubobject::extents), field("faces", &pe_::CollisionSubobject::faces));
};
template <>
struct Record<pe_::CollisionGeometry> {
    static constexpr std::string_view name = "CollisionGeometry";
    static constexpr auto fields = std::make_tuple(
        field("version", &pe_::CollisionGeometry::version), field("radius", &pe_::CollisionGeometry::radius),
        field("vertices", &pe_::CollisionGeometry::vertices), field("normals", &pe_::CollisionGeometry::normals),
        field("faces", &pe_::CollisionGeometry::faces), field("textures", &pe_::CollisionGeometry::textures),
        field("subobjects", &pe_::CollisionGeometry::subobjects));
};
template <>
struct Record<pe_::StaticCollisionModel> {
    using M = pe_::StaticCollisionModel;
    static constexpr std::string_view name = "StaticCollisionModel";
    static constexpr auto fields = std::make_tuple(
        field("flags", &M::flags), field("version", static_cast<decltype(M::version) M::*>(&M::version)),
        field("radius", static_cast<float M::*>(&M::radius)),
        field("vertices", static_cast<decltype(M::vertices) M::*>(&M::vertices)),
        field("normals", static_cast<decltype(M::normals) M::*>(&M::normals)),
        field("faces", static_cast<decltype(M::faces) M::*>(&M::faces)),
        field("textures", static_cast<decltype(M::textures) M::*>(&M::textures)),
        field("subobjects", static_cast<decltype(M::subobjects) M::*>(&M::subobjects)));
};
template <>
struct Record<pe_::StaticPlacement> {
    static constexpr std::string_view name = "StaticPlacement";
    static constexpr auto fields =
        std::make_tuple(field("id", &pe_::StaticPlacement::id), field("model", &pe_::StaticPlacement::model),
                        field("position", &pe_::StaticPlacement::position), field("rotation", &pe_::StaticPlacement::rotation));
};
template <>
struct Record<pe_::VisibilityNode> {
    static constexpr std::string_view name = "VisibilityNode";
    static constexpr auto fields =
        std::make_tuple(field("children", &pe_::VisibilityNode::children), field("objects", &pe_::VisibilityNode::objects));
};
template <>
struct Record<pe_::ModelVisibility> {
    static constexpr std::string_view name = "ModelVisibility";
    static constexpr auto fields =
        std::make_tuple(field("center", &pe_::ModelVisibility::center), field("half_extent", &pe_::ModelVisibility::half_extent),
                        field("nodes", &pe_::ModelVisibility::nodes));
};
template <>
struct Record<pe_::ActorCollisionModels> {
    using A = pe_::ActorCollisionModels;
    static constexpr std::string_view name = "ActorCollisionModels";
    static constexpr auto fields = std::make_tuple(
        field("object_count", &A::object_count), field("models", &A::models), field("instances", &A::instances),
        field("collision_flags", &A::collision_flags), field("unsupported", &A::unsupported),
        field("transients", &A::transients), field("transient_unsupported", &A::transient_unsupported));
};
template <>
struct Record<pe_::CollisionScene> {
    using S = pe_::CollisionScene;
    static constexpr std::string_view name = "CollisionScene";
    static constexpr auto fields = std::make_tuple(
        field("sphere_object_scale", &S::sphere_object_scale), field("model_visibility", &S::model_visibility),
        field("actor_models", &S::actor_models), field("placements", &S::placements), field("models", &S::models),
        field("unsupported", &S::unsupported), field("texture_surfaces", &S::texture_surfaces));
};

}  // namespace kelva_base::json
