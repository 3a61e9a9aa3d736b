#pragma once
// The registry of install files by short unique name, the one classifier of
// file kinds it uses, and the texture bank substitution. Names used inside the
// game's data (a model name, a bank file name) resolve through it to one file
// even when several folders hold files of that name.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/import/game_file_kind.hpp"

namespace olvex::import::original_registry {

using OriginalFileKind = GameFileKind;

// By the extension (A-Z folded) or, failing that, by the upper-cased stem
// "TEXTURE", "SHADE", "HAZE" or "TEXQVB". Nothing for any other file.
std::optional<OriginalFileKind> classify_original(std::string_view path);

// The name a file registers under: the whole file name for the four texture
// kinds when the extension is a decimal number up to 65535 ("+" allowed),
// else the stem.
std::string registered_name(std::string_view path, OriginalFileKind kind);

struct RegisteredOriginal {
    std::string name;  // the plain name, also under a "{name}#{n}" key
    std::filesystem::path path;
    OriginalFileKind kind = OriginalFileKind::Texture;
    std::optional<std::vector<std::uint8_t>> bytes;  // filled later for 3d, 3dc and rob
    bool operator==(const RegisteredOriginal&) const = default;
};

struct OriginalRegistry {
    std::filesystem::path root;  // paths are ranked relative to it
    std::map<std::string, RegisteredOriginal> entries;
};

// A key already taken by the same file, or by the same kind other than rob,
// keeps the file with the smaller art-path key (the old one on ties); other
// clashes go under the first free "{name}#{n}".
void register_original(OriginalRegistry& registry, const std::filesystem::path& path, OriginalFileKind kind);

// Over all entries whose plain name equals `name` (A-Z folded) and whose kind
// is one of `kinds`: the smallest art-path key, the first in key order on ties.
const RegisteredOriginal* preferred_registered(const OriginalRegistry& registry, std::string_view name,
                                               std::initializer_list<OriginalFileKind> kinds);

// Which installed bank file supplies a requested bank: itself, its low nine
// bits, its remainder by 500 (only above 500), else itself unchanged.
std::uint16_t resolve_installed_bank(std::uint16_t requested, const std::set<std::uint16_t>& installed);

}  // namespace olvex::import::original_registry
