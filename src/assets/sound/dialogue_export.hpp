#pragma once
// Dialogue lines exported on demand: "dialogue/{label}.wav" with the voice and
// "dialogue/{label}.dialogue" describing the clip, both rewritten on every request.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "assets/source/cache_output.hpp"
#include "assets/source/install_index.hpp"
#include "base/error.hpp"

namespace kelva_assets::sound {

// Read-only once built, so background tasks share one; the cache writer keeps
// each file whole when two of them write the same line.
class DialogueExporter {
public:
    DialogueExporter(std::shared_ptr<const source::InstallIndex> index, source::CacheFolder cache)
        : index_(std::move(index)), cache_(std::move(cache)) {}
    const source::InstallIndex& index() const { return *index_; }
    const source::CacheFolder& cache() const { return cache_; }

private:
    std::shared_ptr<const source::InstallIndex> index_;
    source::CacheFolder cache_;
};

kelva_base::Result<DialogueExporter> open_dialogue_exporter(const install::GameInstall& install,
                                                           const std::filesystem::path& cache);

// The line whose label bytes are `label` (first byte lowest), as "dialogue/{hex}.dialogue".
kelva_base::Status export_dialogue_clip(const DialogueExporter& exporter, std::uint32_t label);

}  // namespace kelva_assets::sound
