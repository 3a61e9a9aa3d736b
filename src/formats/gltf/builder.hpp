#pragma once
// The glTF 2.0 document of one world scene under construction: one binary
// buffer, meshes, materials, embedded PNG textures and nodes; `finish` closes
// it into a SceneDocument under one "Root" node.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "formats/gltf/primitives.hpp"
#include "formats/gltf/texture_cache.hpp"
#include "formats/import/error.hpp"

namespace olvex::gltf::builder {

using ScenePrimitive = PrimitiveBuffers;
using olvex::gltf::MaterialKey;

inline constexpr std::uint32_t kFloat = 5126;
inline constexpr std::uint32_t kUnsignedInt = 5125;
inline constexpr std::uint32_t kArrayBuffer = 34962;
inline constexpr std::uint32_t kElementArrayBuffer = 34963;
inline constexpr std::uint32_t kRepeat = 10497;
inline constexpr std::uint32_t kMirroredRepeat = 33648;
inline constexpr const char* kGenerator = "saltmere-preservation 0.12.2";
// The container stores its lengths in 32 bits; the BIN chunk needs room for
// the header, the JSON chunk and its own padding.
inline constexpr std::uint64_t kBinaryLimit = 0xFFFFFFFFull - (1ull << 26);

struct Accessor {
    std::uint32_t buffer_view = 0;
    std::uint32_t count = 0;
    std::uint32_t component_type = kFloat;
    const char* type = "VEC3";
    std::optional<std::array<float, 3>> min, max;
};
struct BufferView {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::optional<std::uint32_t> target;
};
struct Primitive {
    std::uint32_t position = 0, normal = 0, texcoord = 0, indices = 0, material = 0;
    std::string extras;  // compact JSON object, empty for none
};
struct Mesh {
    std::vector<Primitive> primitives;
};
struct Node {
    std::string name;
    std::optional<std::uint32_t> mesh;
    std::optional<std::array<float, 16>> matrix;  // column-major
    std::optional<std::array<float, 3>> translation;
    std::optional<std::uint32_t> light;  // KHR_lights_punctual index
    std::vector<std::uint32_t> children;
    std::string extras;  // compact JSON object, empty for none
};
struct Material {
    std::array<float, 4> base_color{1.0f, 1.0f, 1.0f, 1.0f};
    std::optional<std::uint32_t> texture;
    bool masked = false;
    std::optional<std::string> name;
    std::string extras;
};
struct Texture {
    std::uint32_t source = 0, sampler = 0;
};
struct Image {
    std::uint32_t buffer_view = 0;
};
struct Sampler {
    std::uint32_t wrap = kRepeat;
};
struct PointLight {
    std::string name;
    std::array<float, 3> color{};
    float range = 0.0f;
};

struct SceneDocument {
    std::vector<Accessor> accessors;
    std::vector<BufferView> buffer_views;
    std::vector<Mesh> meshes;
    std::vector<Node> nodes;
    std::vector<Material> materials;
    std::vector<Texture> textures;
    std::vector<Image> images;
    std::vector<Sampler> samplers;
    std::vector<PointLight> lights;  // empty: no extension
    std::uint32_t root = 0;
    std::vector<std::uint8_t> buffer;
};

// The node extras value of a flat sprite (`olvex_flat`) as compact JSON.
struct FlatAttributes {
    std::uint8_t flags = 0;
    std::uint8_t alpha = 0;
};

class SceneBuilder {
public:
    // `cache` (not owned) outlives the builder; without it textures are off.
    SceneBuilder(texture_cache::TextureCache* cache, bool optimize_png, std::uint64_t binary_limit = kBinaryLimit);

    bool textures_enabled() const { return cache_ != nullptr; }
    std::uint32_t add_mesh(std::vector<ScenePrimitive> primitives);
    // Room for `bytes` more of buffer data, so that it grows once instead of by doubling.
    void reserve_binary(std::uint64_t bytes);
    std::string flat_metadata(std::uint16_t bank, std::uint8_t image, std::optional<FlatAttributes> attributes);
    // Nodes are appended by the scene assembly; a node's index is the count before it.
    std::vector<Node>& nodes() { return doc_.nodes; }
    // Fails only when the binary buffer outgrew the container.
    OlvexResult<SceneDocument> finish(std::vector<PointLight> lights = {});

    std::uint32_t add_png_texture(std::span<const std::uint8_t> png, std::uint32_t sampler);
    std::uint32_t add_accessor(std::span<const std::uint8_t> data, std::uint32_t count, std::uint32_t component_type,
                               const char* type, std::optional<std::uint32_t> target,
                               std::optional<std::array<float, 3>> min = {},
                               std::optional<std::array<float, 3>> max = {});
    std::uint32_t add_vec3_accessor(std::span<const Vec3> points, std::optional<std::array<float, 3>> min = {},
                                    std::optional<std::array<float, 3>> max = {});

    std::uint32_t material_for(const MaterialKey& key);
    // The repeating or mirrored sampler, created on first use.
    std::uint32_t sampler(bool mirrored);
    std::uint32_t bank_material(std::uint16_t bank, std::uint8_t image, bool terrain);

private:
    // Appends to the buffer unless that would outgrow the limit; returns the offset.
    std::uint64_t append(std::span<const std::uint8_t> bytes, bool align);
    std::uint32_t default_material();
    std::string primitive_extras(const ScenePrimitive& p) const;

    using Rgb = std::array<std::uint8_t, 3>;
    using BankImage = std::pair<std::uint16_t, std::uint8_t>;
    struct BankTexture {
        std::uint32_t texture = 0;
        bool transparent = false;
    };

    SceneDocument doc_;
    std::optional<std::uint32_t> default_material_;
    std::optional<std::uint32_t> repeating_sampler_;
    std::optional<std::uint32_t> mirrored_sampler_;
    std::map<Rgb, std::uint32_t> solid_colours_;
    std::map<Rgb, std::uint32_t> palette_colours_;
    std::map<BankImage, std::uint32_t> model_textures_;
    std::map<BankImage, std::uint32_t> terrain_textures_;
    std::map<Rgb, std::optional<std::uint32_t>> colour_textures_;
    std::map<std::tuple<std::uint16_t, std::uint8_t, bool>, std::optional<BankTexture>> bank_textures_;
    texture_cache::TextureCache* cache_ = nullptr;
    bool optimize_png_ = false;
    std::uint64_t binary_limit_ = kBinaryLimit;
    bool overflowed_ = false;
};

// The buffer bytes add_mesh stores for these primitives, padding included.
std::uint64_t binary_size(const std::vector<ScenePrimitive>& primitives);

// The document as compact JSON (glTF members only where they hold a value).
std::string document_json(const SceneDocument& doc);
// The binary container: header, JSON chunk padded with spaces, BIN chunk padded with zeros.
OlvexResult<std::vector<std::uint8_t>> write_glb(const SceneDocument& doc);
// The same bytes, built inside the document's own buffer instead of a copy of it.
OlvexResult<std::vector<std::uint8_t>> write_glb(SceneDocument&& doc);

}  // namespace olvex::gltf::builder
