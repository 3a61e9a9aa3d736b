#pragma once
// Positioned reads of a CD image: move to an absolute byte offset, then read
// exactly n bytes. The disc readers are written once against this, for a
// host image file and for the install's ranged reader alike.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "assets/source/range_reader.hpp"
#include "base/error.hpp"

namespace kelva_assets::disc {

class ImageReader {
public:
    virtual ~ImageReader() = default;
    // A failure here is a real I/O failure, never a sign of another layout.
    virtual kelva_base::Status seek(std::uint64_t offset) = 0;
    // Exactly out.size() bytes; running out first is a failure.
    virtual kelva_base::Status read_exact(std::span<std::uint8_t> out) = 0;
};

// An image file on disk, read through an 8192-byte buffer.
class HostImageFile final : public ImageReader {
public:
    static kelva_base::Result<HostImageFile> open(const std::filesystem::path& path);
    HostImageFile(HostImageFile&& other) noexcept;
    HostImageFile& operator=(HostImageFile&&) = delete;
    ~HostImageFile() override;

    std::uint64_t size() const { return size_; }
    kelva_base::Status seek(std::uint64_t offset) override;
    kelva_base::Status read_exact(std::span<std::uint8_t> out) override;

private:
    HostImageFile(int fd, std::uint64_t size) : fd_(fd), size_(size), buffer_(8192) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::size_t buffered_ = 0;
    std::size_t consumed_ = 0;
};

// The install's ranged reader over the image; moving only sets its position.
class RangeImageReader final : public ImageReader {
public:
    explicit RangeImageReader(source::OriginalRangeReader reader) : reader_(std::move(reader)) {}
    kelva_base::Status seek(std::uint64_t offset) override;
    kelva_base::Status read_exact(std::span<std::uint8_t> out) override;
    source::OriginalRangeReader& stream() { return reader_; }

private:
    source::OriginalRangeReader reader_;
};

}  // namespace kelva_assets::disc
