#include "assets/disc/image_reader.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "base/files.hpp"

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace kelva_assets::disc {

namespace {

Error system_error(int err) { return Error(std::error_code(err, std::generic_category()).message(), "Io", std::nullopt); }

}  // namespace

Result<HostImageFile> HostImageFile::open(const std::filesystem::path& path) {
    KELVA_TRY_ASSIGN(std::optional<int> fd, kelva_base::open_regular_file(path));
    if (!fd) return system_error(ENOENT);
    struct stat st {};
    if (::fstat(*fd, &st) != 0) {
        const int err = errno;
        ::close(*fd);
        return system_error(err);
    }
    return HostImageFile(*fd, static_cast<std::uint64_t>(st.st_size));
}

HostImageFile::HostImageFile(HostImageFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      buffer_(std::move(other.buffer_)),
      buffered_(other.buffered_),
      consumed_(other.consumed_) {}

HostImageFile::~HostImageFile() {
    if (fd_ >= 0) ::close(fd_);
}

Status HostImageFile::seek(std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return system_error(EINVAL);
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return system_error(errno);
    buffered_ = consumed_ = 0;
    return {};
}

Status HostImageFile::read_exact(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        if (consumed_ == buffered_) {
            // Large reads skip the buffer, as a buffered reader does.
            std::span<std::uint8_t> target = out.size() >= buffer_.size() ? out : std::span<std::uint8_t>(buffer_);
            ssize_t n = ::read(fd_, target.data(), target.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return system_error(errno);
            }
            if (n == 0) return Error("unexpected end of file", "Io", std::nullopt);
            if (target.data() == out.data()) {
                out = out.subspan(static_cast<std::size_t>(n));
                continue;
            }
            buffered_ = static_cast<std::size_t>(n);
            consumed_ = 0;
        }
        const std::size_t k = std::min(out.size(), buffered_ - consumed_);
        std::memcpy(out.data(), buffer_.data() + consumed_, k);
        consumed_ += k;
        out = out.subspan(k);
    }
    return {};
}

Status RangeImageReader::seek(std::uint64_t offset) {
    reader_.set_position(offset);
    return {};
}

Status RangeImageReader::read_exact(std::span<std::uint8_t> out) { return reader_.read_exact(out); }

}  // namespace kelva_assets::disc
