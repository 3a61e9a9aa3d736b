#include "assets/source/install_source.hpp"

#include <cstdlib>
#include <vector>

#include "assets/source/messages.hpp"

namespace fs = std::filesystem;
using kelva_base::Error;
using kelva_base::Result;

namespace kelva_assets::source {

namespace {

std::string show(const fs::path& p) { return p.string(); }

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

// std::filesystem::canonical, but an empty path is refused like any missing one.
Result<fs::path> canonicalize(const fs::path& p) {
    std::error_code ec;
    if (p.empty()) return Error(std::make_error_code(std::errc::no_such_file_or_directory).message());
    fs::path c = fs::canonical(p, ec);
    if (ec) return Error(ec.message());
    return c;
}

const char* const kSubFolders[] = {"Saltmere", "saltmere", "app/Saltmere", "Saltmere/Saltmere", "Saltmere/app/Saltmere"};

}  // namespace

SearchEnvironment SearchEnvironment::from_process() {
    return SearchEnvironment{env("SALTMERE_DIR"), env("HOME"), env("SystemDrive")};
}

Result<fs::path> is_install(const fs::path& folder) {
    auto c = canonicalize(folder);
    if (!c) return install_folder_error(folder, c.error().message());
    for (const char* name : {"fxart", "maps", "TOLV.EXE"}) {
        std::error_code ec;
        auto st = fs::status(*c / name, ec);  // follows links
        if (ec || !fs::exists(st))
            return Error(show(*c) + ": missing " + name + "; select your original Saltmere installation");
    }
    return *c;
}

Result<fs::path> install_candidates(const fs::path& folder) {
    auto c = canonicalize(folder);
    if (!c) return install_search_error(folder, c.error().message());
    const fs::path base = *c;
    for (fs::path current = base;;) {
        if (auto r = is_install(current)) return r;
        if (!current.has_relative_path()) break;  // the root has no parent
        current = current.parent_path();
    }
    std::vector<std::string> searched;
    for (fs::path current = base;;) {
        searched.push_back(show(current));
        for (const char* sub : kSubFolders) {
            fs::path candidate = current / sub;
            if (auto r = is_install(candidate)) return r;
            searched.push_back(show(candidate));
        }
        if (!current.has_relative_path()) break;
        current = current.parent_path();
    }
    std::string list;
    for (size_t i = 0; i < searched.size(); ++i) list += (i ? ", " : "") + searched[i];
    return Error(show(base) +
                 ": game files not found; expected fxart, maps and TOLV.EXE; provide --install PATH or SALTMERE_DIR. "
                 "Searched: " +
                 list);
}

Result<fs::path> find_install(const std::optional<fs::path>& given, const SearchEnvironment& env) {
    if (given) return install_candidates(*given);
    if (env.saltmere_dir) return install_candidates(fs::path(*env.saltmere_dir));
    std::vector<fs::path> candidates{"saltmere", "Saltmere"};
    if (env.home) {
        candidates.push_back(fs::path(*env.home) / "GOG Games/Saltmere");
        candidates.push_back(fs::path(*env.home) / "GOG Games/Saltmere/app/Saltmere");
    }
    if (env.system_drive) candidates.push_back(fs::path(*env.system_drive + "/GOG Games/Saltmere"));
    for (const auto& c : candidates)
        if (auto r = install_candidates(c)) return r;
    std::string list;
    for (size_t i = 0; i < candidates.size(); ++i) list += (i ? ", " : "") + show(candidates[i]);
    return Error("game files not found; provide --install PATH or SALTMERE_DIR. Searched: " + list);
}

Result<fs::path> validate_cache_dir(const fs::path& install_root, const fs::path& cache) {
    if (cache.empty()) return Error("cannot make an empty path absolute");
    std::error_code ec;
    fs::path absolute = fs::absolute(cache, ec);
    if (ec) return Error(ec.message());
    for (const auto& part : absolute)
        if (part == "..") return Error("cache path must not contain parent traversal");
    fs::path current = absolute;
    std::vector<fs::path> missing;
    for (;;) {
        std::error_code sec;
        auto st = fs::status(current, sec);
        if (!sec && fs::exists(st)) break;
        // A trailing separator or "." leaves an empty or dot name: step past it.
        fs::path name = current.filename();
        if (name.empty() && current.has_relative_path()) {
            current = current.parent_path();
            continue;
        }
        if (name.empty()) return Error("invalid cache path");
        if (name != ".") missing.push_back(name);
        if (!current.has_relative_path()) return Error("invalid cache parent");
        current = current.parent_path();
    }
    fs::path resolved = fs::canonical(current, ec);
    if (ec) return Error(ec.message());
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) resolved /= *it;
    // Whole-component prefix comparison.
    auto r = resolved.begin();
    bool inside = true;
    for (auto i = install_root.begin(); i != install_root.end(); ++i, ++r) {
        if (i->empty()) continue;  // a trailing separator on the root
        if (r == resolved.end() || *r != *i) {
            inside = false;
            break;
        }
    }
    if (inside) return Error("cache must be outside the original install: " + show(resolved));
    return resolved;
}

}  // namespace kelva_assets::source

