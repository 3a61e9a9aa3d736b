#pragma once
// Object placement: the models, statics, ropes and flat sprites a map places,
// each found by name among the install's files or inside ROB archives, with a
// scene transform, a node name and a mesh-sharing key. Never fails: objects
// that cannot be placed become warnings; log lines are returned.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/model3d.hpp"
#include "formats/import/original_registry/original_registry.hpp"
#include "formats/import/rob.hpp"

namespace olvex::import::kvx::positioning {

inline constexpr std::string_view kTarget = "olvex::import::kvx::positioning";
// Rope links a map may place; a rope past it is reported, not placed.
inline constexpr std::uint64_t kRopeLinkBudget = 100000;

using Registry = olvex::import::original_registry::OriginalRegistry;
using RegistryEntry = olvex::import::original_registry::RegisteredOriginal;
using Matrix4 = std::array<float, 16>;  // column-major
using Matrix3 = std::array<std::array<float, 3>, 3>;  // [row][column]

struct FlatPlacement {
    std::optional<FlatAttribute> attributes;
    std::uint16_t texture_id = 0;
    std::uint8_t image_id = 0;
    bool operator==(const FlatPlacement&) const = default;
};

struct PlacedModel {
    model3d::Model3d model;
    std::string name;
    std::optional<std::string> mesh_key;
    Matrix4 transform{};
    std::optional<FlatPlacement> flat;
    std::optional<std::uint8_t> rob_attributes;
};

struct SceneLight {
    std::string name;
    std::array<float, 3> color{};
    std::array<float, 3> position{};
    float range = 0.0f;
};

struct PlacementResult {
    std::vector<PlacedModel> models;
    std::vector<SceneLight> lights;  // placement converts none
};

struct PlacementWarning {
    std::string location;
    std::string asset;
    std::string reason;
    std::uint64_t count = 1;
    bool operator==(const PlacementWarning&) const = default;
};

// ROB segments holding models, by upper-case name, archives in placement order.
using SegmentIndex = std::map<std::string, std::vector<rob::RobSegment>>;

struct ModelOutcome {
    std::optional<model3d::Model3d> model;
    std::optional<std::uint8_t> rob_attributes;
    std::string reason;  // when there is no model
};
using ModelCache = std::map<std::string, ModelOutcome>;

PlacementResult place_map_objects(Bytes map_bytes, const KvxMap& map, const Registry& registry,
                                  std::optional<std::string_view> map_stem, std::vector<PlacementWarning>& warnings,
                                  KvxLog* log = nullptr);

struct LoadedMap {
    KvxMap map;
    PlacementResult placements;
    std::vector<PlacementWarning> warnings;
};
OlvexResult<LoadedMap> load_kvx_with_placements(Bytes map_bytes, const Registry& registry,
                                                std::optional<std::string_view> map_stem, KvxLog* log = nullptr);

// The steps of placement, for the export's player model and for tests.
// 2048 angle units to a full turn; only the low 11 bits count.
float angle_radians(std::uint32_t word);
Matrix3 rotation_x(float t);
Matrix3 rotation_y(float t);
Matrix3 rotation_z(float t);
Matrix3 multiply(const Matrix3& a, const Matrix3& b);
Matrix4 transform_of(const Matrix3& rotation, const std::array<float, 3>& translation);
// The rotation of a stored MPSO matrix (28 fraction bits), mirrored in z;
// finite for any stored values.
Matrix3 static_rotation(const std::array<std::int32_t, 9>& stored);
std::vector<MprpRecord> decode_raw_mprp(Bytes payload);

struct MpsfRecord {
    std::int32_t pos_x = 0, pos_y = 0;
    std::uint32_t pos_z = 0;
    std::uint16_t texture_id = 0;
    std::uint8_t image_id = 0;
    bool operator==(const MpsfRecord&) const = default;
};
std::vector<MpsfRecord> decode_mpsf_records(Bytes payload);
// The unit square every flat sprite draws with, textured with its image.
model3d::Model3d flat_square_model(std::uint16_t texture_id, std::uint8_t image_id);

void apply_texture_override(model3d::Model3d& model, std::uint16_t bank, KvxLog* log = nullptr);

// Entries of the ROB kind in registry (key) order.
std::vector<const RegistryEntry*> rob_archive_entries(const Registry& registry);
SegmentIndex build_segment_index(const Registry& registry, std::optional<std::string_view> map_stem);
std::optional<std::pair<model3d::Model3d, std::optional<std::uint8_t>>> resolve_placement_model(
    std::string_view name, std::string_view location, std::uint64_t count, const Registry& registry,
    ModelCache& cache, const SegmentIndex& segments, std::vector<PlacementWarning>& warnings, KvxLog* log = nullptr);
// Sorted, distinct: the name, its upper case, and both cut at the first '.'.
std::vector<std::string> candidate_names(std::string_view trimmed);

}  // namespace olvex::import::kvx::positioning
