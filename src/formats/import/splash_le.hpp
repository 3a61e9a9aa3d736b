#pragma once
// Reader of the 3D accelerator's animated splash from its DOS driver overlay,
// a 32-bit LE executable: the writable data objects are loaded from their
// pages and the splash tables found in them by fixed signatures.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::glide_splash {

using Bytes = std::span<const std::uint8_t>;

struct SplashVertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 2> uv{};
    bool operator==(const SplashVertex&) const = default;
};

struct SplashFace {
    std::array<std::uint32_t, 3> vertices{};
    std::uint32_t material = 0;           // 0 to 4
    std::uint32_t antialiased_edges = 0;  // one bit per edge
    bool operator==(const SplashFace&) const = default;
};

struct SplashMesh {
    std::vector<SplashVertex> vertices;
    std::vector<SplashFace> faces;
    bool operator==(const SplashMesh&) const = default;
};

struct SplashFrame {
    std::array<std::array<float, 16>, 3> transforms{};
    bool operator==(const SplashFrame&) const = default;
};

struct SplashTexture {
    std::vector<std::uint8_t> rgba;  // 4 x width x height bytes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const SplashTexture&) const = default;
};

struct GlideSplash {
    std::array<SplashMesh, 3> meshes;
    std::vector<SplashFrame> frames;  // 75
    std::array<SplashTexture, 3> textures;
};

inline constexpr std::uint32_t kMaxDataObject = 8u * 1024 * 1024;
inline constexpr std::array<std::uint32_t, 3> kVertexCounts = {68, 1694, 34};
inline constexpr std::array<std::uint32_t, 3> kFaceCounts = {100, 1606, 32};
inline constexpr std::uint32_t kFrameCount = 75;
// The six words that open each texture header, in texture order.
inline constexpr std::array<std::array<std::uint32_t, 6>, 3> kTextureHeaders = {{
    {64, 64, 8, 2, 3, 1},
    {32, 32, 8, 3, 3, 3},
    {64, 32, 8, 2, 2, 3},
}};

// Fails with "Glide splash: {reason}".
OlvexResult<GlideSplash> parse_glide_splash(Bytes bytes);

}  // namespace olvex::import::glide_splash
