#pragma once
// The kind of a game file by its extension.
#include <cstdint>
#include <optional>
#include <string_view>

namespace olvex::import {

enum class GameFileKind : std::uint8_t {
    Texture, Shade, Haze, Qvb, Cht, Col, Model3d, Model3dc, Rob, Kvx, Pvo, Wld, Fnt, Gxa, Sfx, Ykd, Pcx, Lbm, Anm,
};

// The extension without its dot, in any ASCII case ("GXA", "3dc").
std::optional<GameFileKind> game_file_kind_from_extension(std::string_view extension);
// The kind's name as shown in diagnostics ("Model3dc").
std::string_view game_file_kind_name(GameFileKind kind);

}  // namespace olvex::import
