#include "formats/import/kvx_texture_family.hpp"

#include <string>
#include <system_error>

#include "formats/import/ini_text.hpp"

namespace olvex::import {

bool has_texture_files_only(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return false;
    bool seen = false;
    for (const fs::recursive_directory_iterator end; it != end;) {
        std::error_code status_ec;
        const fs::file_status status = it->symlink_status(status_ec);
        if (!status_ec && fs::is_regular_file(status)) {
            const std::string name = ini_text::ascii_upper(it->path().filename().string());
            if (name.size() >= 7 && name.starts_with("TEXQVB.")) return false;
            if (name.size() >= 8 && name.starts_with("TEXTURE.")) seen = true;
        }
        std::error_code next_ec;
        it.increment(next_ec);
        if (next_ec) {
            // An entry that cannot be read: leave it and go on with the rest.
            it.pop(next_ec);
            if (next_ec) break;
        }
    }
    return seen;
}

}  // namespace olvex::import
