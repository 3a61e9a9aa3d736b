#pragma once
// The environment document: everything the renderer needs about a world
// besides its geometry, the checks writers and readers share, and its JSON form.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/digest.hpp"
#include "base/error.hpp"
#include "base/json_record.hpp"

namespace kelva_assets::environment {

using Rgb = std::array<std::uint8_t, 3>;
using Vec3 = std::array<float, 3>;

struct EffectImage {
    std::string name;
    std::array<std::uint32_t, 2> size{};
    std::uint16_t texture_scale = 256;
    std::int16_t delay_ms = 0;
    std::uint16_t flags = 1;
    std::uint16_t alpha = 255;
    std::vector<std::vector<std::uint8_t>> frames;  // RGBA; base frame first
    bool operator==(const EffectImage&) const = default;
};

struct Effects {
    std::optional<std::int16_t> ambient_brightness;
    std::uint32_t capacity = 0;
    bool disabled = false;
    std::map<std::uint16_t, EffectImage> images;
    bool operator==(const Effects&) const = default;
};

struct SunImage {
    std::array<std::uint32_t, 2> size{};
    std::vector<std::uint8_t> alpha;
    Vec3 center{};
    std::array<float, 2> half_size{};
    Rgb color{};
    bool operator==(const SunImage&) const = default;
};

struct SkyImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    float level = -3500.0f;
    float scale = 2000.0f;
    std::uint8_t speed = 0;
    std::optional<SunImage> sun;
    bool operator==(const SkyImage&) const = default;
};

struct TerrainHeights {
    std::uint64_t side = 0;
    std::int16_t offset = 0;
    std::vector<float> heights;
    bool operator==(const TerrainHeights&) const = default;
};

struct Water {
    Vec3 parameters{};  // amplitude, speed, frequency
    std::uint64_t side = 0;
    std::vector<bool> animated_vertices;
    bool operator==(const Water&) const = default;
};

struct TerrainLighting {
    std::uint64_t side = 0;
    Vec3 ambient{};
    Vec3 directional{};
    Vec3 direction{};
    bool operator==(const TerrainLighting&) const = default;
};

struct ModelLighting {
    Vec3 ambient{};
    Vec3 directional{};
    Vec3 direction{};
    bool operator==(const ModelLighting&) const = default;
};

struct LocalLight {
    std::array<std::int32_t, 3> position{};
    std::int16_t radius = 0;
    std::array<std::int16_t, 3> rgb{};
    bool operator==(const LocalLight&) const = default;
};

struct StaticLightingInstance {
    std::array<std::int32_t, 3> position{};
    std::array<std::int32_t, 9> matrix{};
    bool operator==(const StaticLightingInstance&) const = default;
};

struct Prelighting {
    std::map<std::string, StaticLightingInstance> instances;
    std::vector<LocalLight> lights;
    bool operator==(const Prelighting&) const = default;
};

// The 64 fog values, four to an entry.
using FogTable = std::array<std::array<std::uint8_t, 4>, 16>;

struct Environment {
    std::optional<Effects> effects;
    std::array<std::int32_t, 2> texture_scale{4, 2};
    std::optional<SkyImage> sky;
    Rgb background{};
    std::array<float, 2> clipping{};
    FogTable fog_table{};
    std::optional<TerrainHeights> terrain_heights;
    std::optional<Water> water;
    std::optional<TerrainLighting> terrain_lighting;
    ModelLighting model_lighting;
    std::vector<Rgb> world_palette;
    Prelighting prelighting;
    std::vector<LocalLight> object_lights;
    std::vector<std::uint16_t> water_textures;
    bool operator==(const Environment&) const = default;
};

// The first invalid image, in ascending id order.
kelva_base::Status validate_effect_images(const Effects& effects);
// The first rule the record breaks; it is never repaired.
kelva_base::Status validate_environment(const Environment& environment);

// Compact JSON of the document (declared member order, f32 shortest with ".0").
std::string environment_json(const Environment& environment);
// The document's shape only; the caller runs validate_environment after it.
kelva_base::Result<Environment> read_environment(std::string_view bytes);

// BLAKE3 of environment_json: the raw digest and its lowercase hex form.
kelva_base::Digest256 environment_identity(const Environment& environment);
std::string environment_identity_hex(const Environment& environment);
// The effects record written alone (brightness left out when none), and the
// hex BLAKE3 of that text.
std::string effects_json(const Effects& effects);
std::string effects_identity(const Effects& effects);

}  // namespace kelva_assets::environment

namespace kelva_base::json {

namespace env_ = kelva_assets::environment;

template <>
struct Record<env_::EffectImage> {
    static constexpr std::string_view name = "EffectImage";
    static constexpr auto fields =
        std::make_tuple(field("name", &env_::EffectImage::name), field("size", &env_::EffectImage::size),
                        field("texture_scale", &env_::EffectImage::texture_scale),
                        field("delay_ms", &env_::EffectImage::delay_ms), field("flags", &env_::EffectImage::flags),
                        field("alpha", &env_::EffectImage::alpha), field("frames", &env_::EffectImage::frames));
};
template <>
struct Record<env_::Effects> {
    static constexpr std::string_view name = "Effects";
    static constexpr auto fields = std::make_tuple(omitted_when_absent("ambient_brightness", &env_::Effects::ambient_brightness),
                                                   field("capacity", &env_::Effects::capacity),
                                                   field("disabled", &env_::Effects::disabled),
                                                   field("images", &env_::Effects::images));
};
template <>
struct Record<env_::SunImage> {
    static constexpr std::string_view name = "SunImage";
    static constexpr auto fields =
        std::make_tuple(field("size", &env_::SunImage::size), field("alpha", &env_::SunImage::alpha),
                        field("center", &env_::SunImage::center), field("half_size", &env_::SunImage::half_size),
                        field("color", &env_::SunImage::color));
};
template <>
struct Record<env_::SkyImage> {
    static constexpr std::string_view name = "SkyImage";
    static constexpr auto fields = std::make_tuple(
        field("width", &env_::SkyImage::width), field("height", &env_::SkyImage::height),
        field("rgba", &env_::SkyImage::rgba), field("level", &env_::SkyImage::level),
        field("scale", &env_::SkyImage::scale), field("speed", &env_::SkyImage::speed), field("sun", &env_::SkyImage::sun));
};
template <>
struct Record<env_::TerrainHeights> {
    static constexpr std::string_view name = "TerrainHeights";
    static constexpr auto fields =
        std::make_tuple(field("side", &env_::TerrainHeights::side), field("offset", &env_::TerrainHeights::offset),
                        field("heights", &env_::TerrainHeights::heights));
};
template <>
struct Record<env_::Water> {
    static constexpr std::string_view name = "Water";
    static constexpr auto fields =
        std::make_tuple(field("parameters", &env_::Water::parameters), field("side", &env_::Water::side),
                        field("animated_vertices", &env_::Water::animated_vertices));
};
template <>
struct Record<env_::TerrainLighting> {
    static constexpr std::string_view name = "TerrainLighting";
    static constexpr auto fields = std::make_tuple(
        field("side", &env_::TerrainLighting::side), field("ambient", &env_::TerrainLighting::ambient),
        field("directional", &env_::TerrainLighting::directional), field("direction", &env_::TerrainLighting::direction));
};
template <>
struct Record<env_::ModelLighting> {
    static constexpr std::string_view name = "ModelLighting";
    static constexpr auto fields =
        std::make_tuple(field("ambient", &env_::ModelLighting::ambient),
                        field("directional", &env_::ModelLighting::directional),
                        field("direction", &env_::ModelLighting::direction));
};
template <>
struct Record<env_::LocalLight> {
    static constexpr std::string_view name = "LocalLight";
    static constexpr auto fields = std::make_tuple(field("position", &env_::LocalLight::position),
                                                   field("radius", &env_::LocalLight::radius),
                                                   field("rgb", &env_::LocalLight::rgb));
};
template <>
struct Record<env_::StaticLightingInstance> {
    static constexpr std::string_view name = "StaticLightingInstance";
    static constexpr auto fields = std::make_tuple(field("position", &env_::StaticLightingInstance::position),
                                                   field("matrix", &env_::StaticLightingInstance::matrix));
};
template <>
struct Record<env_::Prelighting> {
    static constexpr std::string_view name = "Prelighting";
    static constexpr auto fields = std::make_tuple(field("instances", &env_::Prelighting::instances),
                                                   field("lights", &env_::Prelighting::lights));
};
template <>
struct Record<env_::Environment> {
    static constexpr std::string_view name = "Environment";
    static constexpr auto fields = std::make_tuple(
        // An array form that stops before any value reads with no effects.
        defaulted("effects", &env_::Environment::effects, [] { return std::optional<env_::Effects>{}; }),
        field("texture_scale", &env_::Environment::texture_scale),
        field("sky", &env_::Environment::sky), field("background", &env_::Environment::background),
        field("clipping", &env_::Environment::clipping), field("fog_table", &env_::Environment::fog_table),
        field("terrain_heights", &env_::Environment::terrain_heights), field("water", &env_::Environment::water),
        field("terrain_lighting", &env_::Environment::terrain_lighting),
        field("model_lighting", &env_::Environment::model_lighting),
        defaulted("world_palette", &env_::Environment::world_palette, [] { return std::vector<env_::Rgb>{}; }),
        field("prelighting", &env_::Environment::prelighting),
        field("object_lights", &env_::Environment::object_lights),
        defaulted("water_textures", &env_::Environment::water_textures, [] { return std::vector<std::uint16_t>{}; }));
};

}  // namespace kelva_base::json
