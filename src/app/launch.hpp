#pragma once
// The install and game options of the command line (main/args.cpp parses them), their value
// checks, and the master volume factor.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace kelva_app::launch {

// A camera placement: translation, unit rotation quaternion (x, y, z, w) and scale.
struct Placement {
    std::array<float, 3> translation{0, 0, 0};
    std::array<float, 4> rotation{0, 0, 0, 1};
    std::array<float, 3> scale{1, 1, 1};
    bool operator==(const Placement&) const = default;
};

// A value check: the converted value, or the reason the value is refused.
template <class T>
using Checked = std::variant<T, std::string>;

// Upper-cases a WORLD.INI ID or map stem made of ASCII letters, digits and "_".
Checked<std::string> parse_scene(const std::string& text);
// Seven comma-separated 32-bit floats: x,y,z,qx,qy,qz,qw with a unit quaternion (normalised).
Checked<Placement> parse_view(const std::string& text);
// An unsigned 64-bit index: optional single "+", then ASCII digits.
Checked<std::uint64_t> parse_movie(const std::string& text);
// A signed decimal integer within 0..100.
Checked<std::uint8_t> parse_volume(const std::string& text);

// The master volume factor: percent / 100, or 1.0 when absent.
float volume_scale(std::optional<std::uint8_t> volume);

struct InstallArgs {
    std::optional<std::filesystem::path> install;
};

struct GameOptions {
    std::optional<std::string> scene;
    std::optional<Placement> view;
    bool skip_startup = false;
    bool new_game = false;
    std::optional<std::uint64_t> movie;
    bool skip_movies = false;
    std::optional<std::uint8_t> volume;
    std::optional<std::string> mode;
    std::optional<std::string> water;
    std::optional<std::string> fog;
    std::optional<std::string> sky;
    std::optional<std::string> music;
    std::optional<std::string> controls;
    std::optional<std::string> camera;
    std::optional<std::string> splash;
};

}  // namespace kelva_app::launch
