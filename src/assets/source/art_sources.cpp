#include "assets/source/art_sources.hpp"

#include <algorithm>

#include "assets/source/folder_walk.hpp"
#include "formats/import/ini_text.hpp"

namespace fs = std::filesystem;

namespace kelva_assets::source {

OriginalRegistry registry_from_index(const std::vector<SourceEntry>& entries) {
    std::vector<const SourceEntry*> sorted;
    for (const auto& e : entries) sorted.push_back(&e);
    std::stable_sort(sorted.begin(), sorted.end(), [](const SourceEntry* a, const SourceEntry* b) { return a->name < b->name; });
    OriginalRegistry registry;
    for (const SourceEntry* e : sorted)
        if (auto kind = classify_original(e->name)) register_original(registry, fs::path(e->name), *kind);
    return registry;
}

OriginalRegistry scan_art_sources(const fs::path& root) {
    OriginalRegistry registry;
    registry.root = root;
    (void)walk_regular_files(root, WalkErrors::Skip, [&](const fs::path& file) {
        const std::string name = olvex::import::ini_text::utf8_lossy(file.filename().string());
        if (auto kind = classify_original(name)) register_original(registry, file, *kind);
    });
    return registry;
}

bool skip_art_folder(bool skip_fxart, const fs::path& root, const fs::path& entry, bool is_folder) {
    if (!is_folder || entry == root) return false;
    return olvex::import::ini_text::equals_ascii_nocase(entry.filename().string(), skip_fxart ? "fxart" : "3dart");
}

}  // namespace kelva_assets::source
