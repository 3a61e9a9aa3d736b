#include "formats/import/original_registry/original_registry.hpp"

#include <algorithm>

#include "formats/import/ini_text.hpp"
#include "formats/import/install_paths.hpp"

namespace fs = std::filesystem;

namespace olvex::import::original_registry {

namespace {

struct NameParts {
    std::string_view file_name;
    std::string_view stem;
    std::optional<std::string_view> extension;
};

// A leading dot belongs to the stem (".3D" has no extension); "TEXTURE." has
// an empty one.
NameParts split_file_name(std::string_view file_name) {
    NameParts p;
    p.file_name = file_name;
    p.stem = p.file_name;
    if (p.file_name == "..") {
        p.stem = {};
        return p;
    }
    const auto dot = p.file_name.rfind('.');
    if (dot != std::string_view::npos && dot != 0) {
        p.stem = p.file_name.substr(0, dot);
        p.extension = p.file_name.substr(dot + 1);
    }
    return p;
}

NameParts split(std::string_view path) {
    const auto sep = path.find_last_of("/\\");
    return split_file_name(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

bool is_texture_set_kind(OriginalFileKind kind) {
    return kind == OriginalFileKind::Texture || kind == OriginalFileKind::Shade || kind == OriginalFileKind::Haze ||
           kind == OriginalFileKind::Qvb;
}

bool is_u16_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535) return false;
    }
    return true;
}

install_paths::ArtPathKey art_key(const OriginalRegistry& registry, const fs::path& path) {
    return install_paths::classify_art_path(registry.root, path);
}

}  // namespace

std::optional<OriginalFileKind> classify_original(std::string_view path) {
    const NameParts p = split(path);
    if (p.extension)
        if (auto kind = game_file_kind_from_extension(*p.extension)) return kind;
    const std::string upper = ini_text::ascii_upper(p.stem);
    if (upper == "TEXTURE") return OriginalFileKind::Texture;
    if (upper == "SHADE") return OriginalFileKind::Shade;
    if (upper == "HAZE") return OriginalFileKind::Haze;
    if (upper == "TEXQVB") return OriginalFileKind::Qvb;
    return std::nullopt;
}

namespace {

std::string name_from_parts(const NameParts& p, OriginalFileKind kind) {
    if (is_texture_set_kind(kind) && p.extension && is_u16_decimal(*p.extension)) return std::string(p.file_name);
    return std::string(p.stem);
}

}  // namespace

std::string registered_name(std::string_view path, OriginalFileKind kind) { return name_from_parts(split(path), kind); }

void register_original(OriginalRegistry& registry, const fs::path& path, OriginalFileKind kind) {
    // The host's own file name: a "\\" inside it is part of the name.
    const std::string file_name = ini_text::utf8_lossy(path.filename().string());
    const std::string name = name_from_parts(split_file_name(file_name), kind);
    RegisteredOriginal entry{name, path, kind, std::nullopt};
    auto found = registry.entries.find(name);
    if (found == registry.entries.end()) {
        registry.entries.emplace(name, std::move(entry));
        return;
    }
    RegisteredOriginal& old = found->second;
    if (old.path == path || (old.kind == kind && kind != OriginalFileKind::Rob)) {
        if (art_key(registry, path) < art_key(registry, old.path)) old = std::move(entry);
        return;
    }
    for (std::uint64_t n = 1;; ++n) {
        std::string key = name + "#" + std::to_string(n);
        if (!registry.entries.count(key)) {
            registry.entries.emplace(std::move(key), std::move(entry));
            return;
        }
    }
}

const RegisteredOriginal* preferred_registered(const OriginalRegistry& registry, std::string_view name,
                                               std::initializer_list<OriginalFileKind> kinds) {
    const RegisteredOriginal* best = nullptr;
    std::optional<install_paths::ArtPathKey> best_key;
    for (const auto& [key, entry] : registry.entries) {
        if (!ini_text::equals_ascii_nocase(entry.name, name)) continue;
        if (std::find(kinds.begin(), kinds.end(), entry.kind) == kinds.end()) continue;
        auto k = art_key(registry, entry.path);
        if (!best || k < *best_key) {
            best = &entry;
            best_key = std::move(k);
        }
    }
    return best;
}

std::uint16_t resolve_installed_bank(std::uint16_t requested, const std::set<std::uint16_t>& installed) {
    if (installed.empty() || installed.count(requested)) return requested;
    const auto low = static_cast<std::uint16_t>(requested & 0x1FF);
    if (installed.count(low)) return low;
    if (requested > 500) {
        const auto rest = static_cast<std::uint16_t>(requested % 500);
        if (installed.count(rest)) return rest;
    }
    return requested;
}

}  // namespace olvex::import::original_registry
