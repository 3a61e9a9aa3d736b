#include "assets/sound/dialogue_export.hpp"

#include <fmt/core.h>

#include "assets/dialogue/dialogue_file.hpp"
#include "assets/scene/sound_cache.hpp"

namespace kelva_assets::sound {

kelva_base::Result<DialogueExporter> open_dialogue_exporter(const install::GameInstall& install,
                                                           const std::filesystem::path& cache) {
    KELVA_TRY_ASSIGN(auto index, source::index_install(install));
    KELVA_TRY_ASSIGN(auto folder, source::CacheFolder::open(install, cache));
    return DialogueExporter(std::make_shared<const source::InstallIndex>(std::move(index)), std::move(folder));
}

kelva_base::Status export_dialogue_clip(const DialogueExporter& exporter, std::uint32_t label) {
    const auto bytes = dialogue::label_bytes(label);
    const std::string path = fmt::format("dialogue/{}.dialogue", dialogue::hex_label(bytes));
    // The cache folder writes through write_if_changed and holds no state of its own.
    auto output = exporter.cache();
    return scene::export_dialogue_cache(exporter.index(), path, output);
}

}  // namespace kelva_assets::sound
