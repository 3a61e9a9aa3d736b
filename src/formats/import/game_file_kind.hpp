#pragma once
// The kind of a game file by its extension, and the "a,b" integer pair value.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace olvex::import {

enum class GameFileKind : std::uint8_t {
    Texture, Shade, Haze, Qvb, Cht, Col, Model3d, Model3dc, Rob, Kvx, Pvo, Wld, Fnt, Gxa, Sfx, Ykd, Pcx, Lbm, Anm,
};

// The extension without its dot, in any ASCII case ("GXA", "3dc").
std::optional<GameFileKind> game_file_kind_from_extension(std::string_view extension);
// The kind's name as shown in diagnostics ("Model3dc").
std::string_view game_file_kind_name(GameFileKind kind);

// Two signed 32-bit integers split at the first ',', each side trimmed.
std::optional<std::pair<std::int32_t, std::int32_t>> parse_int_pair(std::string_view text);

}  // namespace olvex::import
