#include "game/local_files.hpp"

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace kelva_game::local_files {

namespace fs = std::filesystem;
using kelva_base::Error;

namespace {

Error system_error(int code) { return Error(std::generic_category().message(code)); }

// Files larger than this are not ours; refuse before allocating.
constexpr std::uintmax_t kMaxFileSize = 64u << 20;

bool starts_with_components(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

}  // namespace

kelva_base::Result<std::optional<std::vector<std::uint8_t>>> read_file(const fs::path& path) {
    const std::string context = "reading " + path.string();
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return Error(ec.message()).context(context);
    if (!fs::exists(status)) return std::optional<std::vector<std::uint8_t>>();
    if (fs::is_directory(status)) return Error("is a directory").context(context);
    std::ifstream in(path, std::ios::binary);
    if (!in) return system_error(errno).context(context);
    const auto size = fs::file_size(path, ec);
    if (ec) return Error(ec.message()).context(context);
    if (size > kMaxFileSize) return Error("file is too large").context(context);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (in.gcount() != std::streamsize(bytes.size())) return Error("short read").context(context);
    return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

kelva_base::Status write_file_atomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const std::string context = "writing " + path.string();
    static std::atomic<std::uint64_t> counter{0};
    std::error_code ec;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    fs::create_directories(folder, ec);
    if (ec) return Error(ec.message()).context(context);
#ifdef _WIN32
    const fs::path temp = folder / ("." + path.filename().string() + ".tmp-" + std::to_string(::_getpid()) + "-" +
                                    std::to_string(counter.fetch_add(1)));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return Error("write failed").context(context);
        }
    }
    fs::rename(temp, path, ec);  // replaces the target
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return Error(ec.message()).context(context);
    }
#else
    const fs::path temp = folder / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                    std::to_string(counter.fetch_add(1)));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return system_error(errno).context(context);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return system_error(code).context(context);
        }
        done += std::size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return system_error(code).context(context);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return system_error(code).context(context);
    }
#endif
    return {};
}

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
            cp = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (text.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3f);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

kelva_base::Result<fs::path> check_outside_install(const fs::path& install_root, const fs::path& folder) {
    if (folder.empty()) return Error("cannot make an empty path absolute");
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    if (ec) return Error(ec.message());
    for (const auto& part : absolute)
        if (part == "..") return Error("cache path must not contain parent traversal");
    // Resolve the nearest existing ancestor, then put the missing names back.
    fs::path existing = absolute;
    std::vector<fs::path> missing;
    while (!fs::exists(existing, ec)) {
        if (!existing.has_filename()) {
            if (existing == existing.parent_path()) return Error("invalid cache parent");
            existing = existing.parent_path();
            continue;
        }
        missing.push_back(existing.filename());
        if (existing == existing.parent_path()) return Error("invalid cache parent");
        existing = existing.parent_path();
    }
    fs::path resolved = fs::canonical(existing, ec);
    if (ec) return Error(ec.message());
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) resolved /= *it;
    const fs::path root = fs::weakly_canonical(install_root, ec);
    if (ec) return Error(ec.message());
    if (starts_with_components(resolved, root))
        return Error("cache must be outside the original install: " + resolved.string());
    return resolved;
}

}  // namespace kelva_game::local_files
