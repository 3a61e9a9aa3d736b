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

}  // namespace olvex::import
