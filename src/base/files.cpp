#include "base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <cerrno>
#include <system_error>

namespace kelva_base {

namespace fs = std::filesystem;

namespace {

Error system_error(int code) { return Error(std::generic_category().message(code)); }

Error too_large(std::size_t max_bytes) { return Error("file is too large (limit " + std::to_string(max_bytes) + " bytes)"); }

}  // namespace

Result<std::optional<int>> open_regular_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A file where a folder should be means the path names nothing, as for std::filesystem.
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<int>{};
        return system_error(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return system_error(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return system_error(EISDIR);
        return Error("not a regular file");
    }
    // Reads of a regular file block as usual; clear the flag so nothing relies on it.
    if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::optional<int>(fd);
}

Result<std::optional<std::string>> read_file_if_exists(const fs::path& path, std::size_t max_bytes) {
    auto opened = open_regular_file(path);
    if (!opened) return std::move(opened).error();
    if (!*opened) return std::optional<std::string>{};
    const int fd = **opened;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return system_error(err);
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        ::close(fd);
        return too_large(max_bytes);
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return system_error(err);
        }
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > max_bytes - out.size()) {
            ::close(fd);
            return too_large(max_bytes);
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return std::optional<std::string>(std::move(out));
}

std::string unique_temp_suffix() {
    static std::atomic<unsigned long long> counter{0};
    return "tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

Status write_new_file(const fs::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return system_error(errno);
    auto fail = [&](int err) -> Status {
        ::close(fd);
        ::unlink(path.c_str());
        return system_error(err);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) return fail(EIO);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(path.c_str());
        return system_error(err);
    }
    return {};
}

Status rename_over(const fs::path& temp, const fs::path& target) {
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return system_error(err);
    }
    // Make the rename itself durable.
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

Status replace_file_atomically(const fs::path& path, std::string_view bytes) {
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    fs::path temp = dir / ("." + path.filename().string() + "." + unique_temp_suffix());
    KELVA_TRY(write_new_file(temp, bytes));
    return rename_over(temp, path);
}

Status read_file_range(const fs::path& path, std::uint64_t offset, std::span<std::uint8_t> out) {
    auto opened = open_regular_file(path);
    if (!opened) return std::move(opened).error();
    if (!*opened) return system_error(ENOENT);
    const int fd = **opened;
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return system_error(err);
        }
        if (n == 0) {
            ::close(fd);
            return Error("unexpected end of file");
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return {};
}

}  // namespace kelva_base
