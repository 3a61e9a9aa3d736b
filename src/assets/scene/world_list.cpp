#include "assets/scene/world_list.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "base/files.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/install_paths.hpp"

namespace kelva_assets::scene {

namespace t = olvex::import::ini_text;
using kelva_base::Error;

namespace {

using t::ascii_lower;
using t::ascii_upper;

std::string_view last_component(std::string_view value) {
    const auto sep = value.find_last_of("/\\");
    return sep == std::string_view::npos ? value : value.substr(sep + 1);
}

bool valid_utf8(std::string_view text) { return t::utf8_lossy(text) == text; }

constexpr std::size_t kMaxWorldIniBytes = std::size_t{64} << 20;

}  // namespace

kelva_base::Result<std::string> read_world_ini_text(const std::filesystem::path& install_root) {
    std::optional<std::string> text;
    std::filesystem::path path;
    for (const char* name : {"WORLD.INI", "world.ini"}) {
        path = install_root / name;
        // A settings text never comes near this size; the cap keeps a stray
        // huge file from being read into memory.
        auto read = kelva_base::read_file_if_exists(path, kMaxWorldIniBytes);
        if (!read) return std::move(read).error().context("reading " + path.string());
        text = std::move(*read);
        if (text) break;
    }
    if (!text) return Error("missing WORLD.INI");
    if (!kelva_base::valid_utf8(*text))
        return Error("stream did not contain valid UTF-8").context("reading " + path.string());
    return std::move(*text);
}

kelva_base::Result<WorldIni> load_world_ini(const std::filesystem::path& install_root) {
    KELVA_TRY_ASSIGN(std::string text, read_world_ini_text(install_root));
    return olvex::import::world_ini::parse_world_ini(text);
}

kelva_base::Result<WorldIniEntry> resolve_scene_id(const WorldIni& worlds, std::string_view scene) {
    const bool allowed = !scene.empty() && std::all_of(scene.begin(), scene.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (!allowed) return Error("scene must be a WORLD.INI ID or map stem");
    const Error absent("no world " + kelva_base::clip_for_message(scene) + " in WORLD.INI");

    const bool digits = std::all_of(scene.begin(), scene.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        if (const auto id = t::parse_u32(scene)) {
            for (const auto& entry : worlds.entries)
                if (entry.id == *id) return entry;
            return absent;
        }
    }
    const auto matches = olvex::import::world_ini::worlds_for_map_stem(worlds, scene);
    if (matches.empty()) return absent;
    return *matches.front();
}

kelva_base::Result<std::uint32_t> resolve_world(const std::filesystem::path& install_root, std::string_view scene) {
    KELVA_TRY_ASSIGN(const WorldIni worlds, load_world_ini(install_root));
    KELVA_TRY_ASSIGN(const WorldIniEntry entry, resolve_scene_id(worlds, scene));
    return entry.id;
}

namespace {

// An id's decimal text as ten base-11 digits (digit d as d + 1, none as 0): the numbers sort as
// the texts do, so a million ids sort as integers.
std::uint64_t text_order_key(std::uint32_t id) {
    char digits[10];
    const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    std::uint64_t key = 0;
    for (const char* d = digits; d != digits + sizeof digits; ++d) key = key * 11 + (d < end ? *d - '0' + 1 : 0);
    return key;
}

std::string text_of_key(std::uint64_t key) {
    char digits[10];
    for (int i = 9; i >= 0; --i, key /= 11) digits[i] = static_cast<char>(key % 11);
    std::string text;
    for (char d : digits)
        if (d != 0) text.push_back(static_cast<char>('0' + d - 1));
    return text;
}

struct MapFile {
    std::string name;        // as the folder holds it
    std::string upper_stem;  // the name the world list shows
};

// The maps folder read once: each file under its ASCII-lower-cased name, the first in directory
// order winning, so looking up many worlds costs one pass over the folder.
std::unordered_map<std::string, MapFile> index_map_folder(const std::filesystem::path& folder) {
    std::unordered_map<std::string, MapFile> files;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return files;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::filesystem::path name = it->path().filename();
        std::string text = name.string();
        if (!valid_utf8(text)) continue;
        std::string key = ascii_lower(text);
        if (files.count(key)) continue;
        files.emplace(std::move(key), MapFile{std::move(text), ascii_upper(name.stem().string())});
    }
    return files;
}

kelva_base::Result<const MapFile*> find_map(const std::unordered_map<std::string, MapFile>& files,
                                            std::string_view map_value) {
    const std::string_view wanted = last_component(map_value);
    if (!wanted.empty()) {
        if (auto found = files.find(ascii_lower(wanted)); found != files.end()) return &found->second;
    }
    return Error("missing map " + kelva_base::clip_for_message(map_value));
}

}  // namespace

kelva_base::Result<std::filesystem::path> resolve_map_file(const std::filesystem::path& install_root,
                                                           std::string_view map_value) {
    const std::filesystem::path folder = install_root / "maps";
    const auto files = index_map_folder(folder);  // outlives the entry found in it
    KELVA_TRY_ASSIGN(const MapFile* file, find_map(files, map_value));
    return folder / file->name;
}

kelva_base::Result<std::vector<std::string>> list_worlds(const std::filesystem::path& install_root) {
    KELVA_TRY_ASSIGN(const WorldIni worlds, load_world_ini(install_root));
    const auto files = index_map_folder(install_root / "maps");
    // Ids are unique and sorted as numbers; many worlds share a map, so each shown stem is
    // added once and the two sorted lists are merged.
    std::vector<std::uint64_t> id_keys;
    id_keys.reserve(worlds.entries.size());
    std::vector<const MapFile*> used;
    for (const auto& entry : worlds.entries) {
        id_keys.push_back(text_order_key(entry.id));
        KELVA_TRY_ASSIGN(const MapFile* file, find_map(files, entry.map));
        if (used.empty() || used.back() != file) used.push_back(file);
    }
    std::sort(id_keys.begin(), id_keys.end());
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::vector<std::string> stems;
    for (const MapFile* file : used) stems.push_back(file->upper_stem);
    std::sort(stems.begin(), stems.end());
    std::vector<std::string> ids;
    ids.reserve(id_keys.size());
    for (std::uint64_t key : id_keys) ids.push_back(text_of_key(key));
    std::vector<std::string> names;
    names.reserve(ids.size() + stems.size());
    std::merge(std::make_move_iterator(ids.begin()), std::make_move_iterator(ids.end()),
               std::make_move_iterator(stems.begin()), std::make_move_iterator(stems.end()), std::back_inserter(names));
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

kelva_base::Result<std::vector<std::pair<std::string, std::string>>> world_picker_entries(
    const std::filesystem::path& install_root) {
    KELVA_TRY_ASSIGN(const WorldIni worlds, load_world_ini(install_root));
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& entry : worlds.entries) {
        const std::string_view component = last_component(entry.map);
        if (component.empty() || component == "." || component == "..")
            return Error("world " + std::to_string(entry.id) + ": invalid map " + kelva_base::clip_for_message(entry.map));
        const std::string stem = std::filesystem::path(std::string(component)).stem().string();
        entries.emplace_back(std::to_string(entry.id), ascii_upper(stem));
    }
    return entries;
}

}  // namespace kelva_assets::scene
