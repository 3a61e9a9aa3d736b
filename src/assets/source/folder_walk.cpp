#include "assets/source/folder_walk.hpp"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;
using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace kelva_assets::source {

Error path_error(const fs::path& path, const std::error_code& ec) { return Error(path.string() + ": " + ec.message()); }

Result<std::vector<fs::directory_entry>> sorted_listing(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return path_error(folder, ec);
    std::vector<fs::directory_entry> listed;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        listed.push_back(*it);
        if (ec) return path_error(folder, ec);
    }
    std::sort(listed.begin(), listed.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    return listed;
}

Status walk_regular_files(const fs::path& root, WalkErrors errors, const std::function<void(const fs::path&)>& visit) {
    std::vector<fs::path> pending{root};
    while (!pending.empty()) {
        const fs::path folder = std::move(pending.back());
        pending.pop_back();
        auto listed = sorted_listing(folder);
        if (!listed) {
            if (errors == WalkErrors::Fail) return std::move(listed).error();
            continue;
        }
        std::vector<fs::path> folders;
        for (const auto& entry : *listed) {
            // The listing's own entry type where the file system gives one: no
            // extra metadata query per entry.
            std::error_code ec;
            const bool link = entry.is_symlink(ec);
            bool folder_entry = false, file_entry = false;
            if (!ec && !link) folder_entry = entry.is_directory(ec);
            if (!ec && !link && !folder_entry) file_entry = entry.is_regular_file(ec);
            if (ec) {
                if (errors == WalkErrors::Fail) return path_error(entry.path(), ec);
                continue;
            }
            if (folder_entry) folders.push_back(entry.path());
            else if (file_entry) visit(entry.path());
        }
        pending.insert(pending.end(), folders.rbegin(), folders.rend());
    }
    return {};
}

}  // namespace kelva_assets::source
