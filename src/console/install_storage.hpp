#pragma once
// The console's files for a known install: SALTMERE.CPF is read from the
// local-state root or else the install, and SALTMERE.CPF and CONSOLE.LOG are
// written only to the local-state root.
#include <filesystem>
#include <memory>

#include "console/editor.hpp"

namespace kelva_console {

class InstallFileStore : public editor::ConsoleStorage {
public:
    InstallFileStore(std::filesystem::path install_root, std::filesystem::path local_root)
        : install_root_(std::move(install_root)), local_root_(std::move(local_root)) {}

    kelva_base::Result<std::optional<editor::ConsolePreferences>> load() override;
    kelva_base::Status save(const editor::ConsolePreferences& preferences) override;
    kelva_base::Status write_log(std::string_view text) override;

private:
    std::filesystem::path install_root_;
    std::filesystem::path local_root_;
};

// A new console with the stored preferences taken in; any problem becomes its
// preference error and a report line. Never fails.
editor::Console build_console_with_preferences(std::unique_ptr<editor::ConsoleStorage> storage);
editor::Console console_for_install(const std::filesystem::path& install_root,
                                    const std::filesystem::path& local_root);

}  // namespace kelva_console
