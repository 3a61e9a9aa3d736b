#include "console/install_storage.hpp"

#include "formats/import/cpf.hpp"
#include "game/local_files.hpp"

namespace kelva_console {

namespace fs = std::filesystem;
namespace local_files = kelva_game::local_files;
using editor::Console;
using editor::ConsolePreferences;

namespace {
constexpr const char* kPreferenceFile = "SALTMERE.CPF";
constexpr const char* kLogFile = "CONSOLE.LOG";
}  // namespace

kelva_base::Result<std::optional<ConsolePreferences>> InstallFileStore::load() {
    KELVA_TRY_ASSIGN(const fs::path local, local_files::check_outside_install(install_root_, local_root_));
    for (const fs::path& candidate : {local / kPreferenceFile, install_root_ / kPreferenceFile}) {
        KELVA_TRY_ASSIGN(auto bytes, local_files::read_file(candidate));
        if (!bytes) continue;
        auto parsed = olvex::import::cpf::parse_cpf(*bytes);
        if (!parsed) return parsed.error().to_error().context(candidate.string());
        return std::optional<ConsolePreferences>(parsed.value());
    }
    return std::optional<ConsolePreferences>();
}

kelva_base::Status InstallFileStore::save(const ConsolePreferences& prefs) {
    KELVA_TRY_ASSIGN(const fs::path local, local_files::check_outside_install(install_root_, local_root_));
    const auto bytes = olvex::import::cpf::cpf_bytes(prefs);
    return local_files::write_file_atomic(local / kPreferenceFile, bytes);
}

kelva_base::Status InstallFileStore::write_log(std::string_view text) {
    KELVA_TRY_ASSIGN(const fs::path local, local_files::check_outside_install(install_root_, local_root_));
    return local_files::write_file_atomic(
        local / kLogFile, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Console build_console_with_preferences(std::unique_ptr<editor::ConsoleStorage> storage) {
    Console console;
    if (storage) {
        auto loaded = storage->load();
        if (!loaded) {
            console.preference_error = "SALTMERE.CPF: " + loaded.error().chained();
        } else if (loaded.value()) {
            const ConsolePreferences& record = *loaded.value();
            for (auto color : record.colors)
                if (color > 15) console.preference_error = "SALTMERE.CPF: unsupported GUI color index";
            auto& p = console.preferences;
            p.colors = record.colors;
            p.font = record.font;
            p.paper_disabled = record.paper_disabled;
            p.screen_limit = record.screen_limit;
            p.background = record.background;
            p.hex_lines = record.hex_lines >= 2 ? record.hex_lines : 1;
            p.shadow = 0;
        }
    }
    if (console.preference_error) {
        console.push_line({*console.preference_error, true});
        console.push_line({"", false});
    }
    console.storage = std::move(storage);
    return console;
}

Console console_for_install(const fs::path& install_root, const fs::path& local_root) {
    return build_console_with_preferences(std::make_unique<InstallFileStore>(install_root, local_root));
}

}  // namespace kelva_console
