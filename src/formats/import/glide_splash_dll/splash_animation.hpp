#pragma once
// The accelerator splash as the Windows driver ships it: a resource payload of
// textures, material groups, meshes and a command stream of 90 frames.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "formats/import/error.hpp"
#include "formats/import/splash_le.hpp"

namespace olvex::import::glide_splash_dll {

using Bytes = std::span<const std::uint8_t>;
using glide_splash::SplashFace;
using glide_splash::SplashMesh;
using glide_splash::SplashTexture;
using glide_splash::SplashVertex;
using Matrix = std::array<float, 16>;

// "Windows Glide splash: {reason}".
OlvexError splash_error(const std::string& reason);

// A little-endian cursor over one byte slice; reads move only on success.
class SplashReader {
public:
    explicit SplashReader(Bytes bytes) : reader_(bytes) {}
    std::size_t position() const { return reader_.position(); }
    std::size_t remaining() const { return reader_.remaining(); }

    OlvexResult<Bytes> read_bytes(std::uint64_t n);
    OlvexResult<std::uint32_t> read_u32();
    OlvexResult<std::uint8_t> read_u8();
    // A count of elements of at least `element_size` bytes that must still fit.
    OlvexResult<std::uint32_t> read_count(std::uint64_t element_size);
    OlvexResult<float> read_f32();
    OlvexResult<std::array<float, 2>> read_vec2();
    OlvexResult<std::array<float, 6>> read_f32x6();
    OlvexResult<std::array<float, 7>> read_f32x7();
    OlvexResult<Matrix> read_matrix();

private:
    template <std::size_t N>
    OlvexResult<std::array<float, N>> read_floats();
    // Steps back over a value read whole but refused.
    void unread(std::size_t n) { (void)reader_.seek(reader_.position() - n); }
    kelva_base::ByteReader reader_;
};

struct SplashDraw {
    Matrix model{};
    Matrix camera{};
    std::uint32_t mesh = 0;
    std::uint32_t texture = 0;
    float field_of_view = 0;  // radians
    std::array<float, 3> lighting_first{};
    std::array<float, 3> lighting_second{};
    std::uint8_t alpha = 255;
    bool operator==(const SplashDraw&) const = default;
};

struct SplashAnimation {
    std::vector<SplashMesh> meshes;         // by slot
    std::vector<std::uint8_t> mesh_flags;   // 1 when the mesh's flags were 8
    std::vector<SplashTexture> textures;
    std::vector<std::vector<SplashDraw>> frames;  // 90
    std::vector<SplashDraw> pending_draws;
    std::uint32_t frame_rate = 30;
};

inline constexpr char kAnimVersion[] = "3Dfx Splash Version 1.2\n";
inline constexpr std::uint32_t kAnimFrames = 90;
inline constexpr std::uint32_t kAnimFrameRate = 30;

OlvexResult<SplashAnimation> parse_splash_animation(Bytes payload);

}  // namespace olvex::import::glide_splash_dll
