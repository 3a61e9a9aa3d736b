#pragma once
// A world's animations document: its animation sections, the map metadata (with
// the tie to the scripts document), one decoded model per animated model and the
// models that could not be converted. One declaration drives writer and readers.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/json_record.hpp"

namespace kelva_assets::animation {

inline constexpr std::uint32_t kAnimationsVersion = 2;

using Float3 = std::array<float, 3>;

struct AnimationModel {
    std::optional<float> radius;
    std::vector<Float3> base_positions;
    std::vector<Float3> base_normals;
    std::vector<std::vector<std::uint32_t>> faces;
    std::vector<std::vector<std::optional<Float3>>> corner_normals;
    std::string encoding;
    std::vector<std::vector<Float3>> positions;
    std::vector<std::vector<Float3>> normals;
    bool operator==(const AnimationModel&) const = default;
};

struct Animations {
    std::uint32_t version = kAnimationsVersion;
    std::uint32_t world = 0;
    kelva_base::json::Value metadata;
    std::map<std::string, std::vector<std::uint8_t>> sections;
    std::map<std::string, AnimationModel> models;
    std::map<std::string, std::string> unsupported;
    bool operator==(const Animations&) const = default;
};

// The whole document from its bytes in one pass; only `metadata` becomes a tree.
kelva_base::json::Result<Animations> animations_from_bytes(std::string_view bytes);
// Compact text straight into one buffer.
std::string animations_text(const Animations& animations);

kelva_base::Status check_schema(const Animations& animations);
// Every rule in order; the first failure wins.
kelva_base::Status validate(const Animations& animations);

}  // namespace kelva_assets::animation

namespace kelva_base::json {

template <>
struct Record<kelva_assets::animation::AnimationModel> {
    using T = kelva_assets::animation::AnimationModel;
    static constexpr std::string_view name = "AnimationModel";
    static constexpr auto fields = std::make_tuple(
        field("radius", &T::radius), field("base_positions", &T::base_positions), field("base_normals", &T::base_normals),
        field("faces", &T::faces),
        defaulted("corner_normals", &T::corner_normals,
                  [] { return std::vector<std::vector<std::optional<kelva_assets::animation::Float3>>>{}; }),
        field("encoding", &T::encoding), field("positions", &T::positions), field("normals", &T::normals));
};

template <>
struct Record<kelva_assets::animation::Animations> {
    using T = kelva_assets::animation::Animations;
    static constexpr std::string_view name = "Animations";
    static constexpr auto fields = std::make_tuple(
        defaulted("version", &T::version, [] { return std::uint32_t{0}; }), field("world", &T::world),
        field("metadata", &T::metadata), field("sections", &T::sections), field("models", &T::models),
        field("unsupported", &T::unsupported));
};

}  // namespace kelva_base::json
