#include "formats/import/game_file_kind.hpp"

#include "formats/import/ini_text.hpp"

namespace olvex::import {
namespace {

struct KindRow {
    GameFileKind kind;
    std::string_view extension;  // with its leading dot
    std::string_view name;
};

constexpr KindRow kKinds[] = {
    {GameFileKind::Texture, ".texture", "Texture"}, {GameFileKind::Shade, ".shade", "Shade"},
    {GameFileKind::Haze, ".haze", "Haze"},          {GameFileKind::Qvb, ".qvb", "Qvb"},
    {GameFileKind::Cht, ".cht", "Cht"},             {GameFileKind::Col, ".col", "Col"},
    {GameFileKind::Model3d, ".3d", "Model3d"},      {GameFileKind::Model3dc, ".3dc", "Model3dc"},
    {GameFileKind::Rob, ".rob", "Rob"},             {GameFileKind::Kvx, ".kvx", "Kvx"},
    {GameFileKind::Pvo, ".pvo", "Pvo"},             {GameFileKind::Wld, ".wld", "Wld"},
    {GameFileKind::Fnt, ".fnt", "Fnt"},             {GameFileKind::Gxa, ".gxa", "Gxa"},
    {GameFileKind::Sfx, ".sfx", "Sfx"},             {GameFileKind::Ykd, ".ykd", "Ykd"},
    {GameFileKind::Pcx, ".pcx", "Pcx"},             {GameFileKind::Lbm, ".lbm", "Lbm"},
    {GameFileKind::Anm, ".anm", "Anm"},
};

}  // namespace

std::optional<GameFileKind> game_file_kind_from_extension(std::string_view extension) {
    const std::string lower = ini_text::ascii_lower(extension);
    for (const auto& row : kKinds) {
        std::string_view ext = row.extension;
        while (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
        if (ext == lower) return row.kind;
    }
    return std::nullopt;
}

std::string_view game_file_kind_name(GameFileKind kind) {
    for (const auto& row : kKinds)
        if (row.kind == kind) return row.name;
    return {};
}

std::optional<std::pair<std::int32_t, std::int32_t>> parse_int_pair(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto left = ini_text::parse_i32(ini_text::trim(text.substr(0, comma)));
    const auto right = ini_text::parse_i32(ini_text::trim(text.substr(comma + 1)));
    if (!left || !right) return std::nullopt;
    return std::pair{*left, *right};
}

}  // namespace olvex::import
