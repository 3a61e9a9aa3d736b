#pragma once
// Bounds-checked reading of little- and big-endian binary data. Every read past
// the end is an error value; nothing here can read outside the span.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace kelva_base {

using Bytes = std::span<const std::uint8_t>;

inline Bytes as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Fixed-offset loads for callers that already checked the length.
inline std::uint16_t load_u16le(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t load_u32le(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint16_t load_u16be(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
inline std::uint32_t load_u32be(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
inline std::uint64_t load_u64le(const std::uint8_t* p) {
    return std::uint64_t(load_u32le(p)) | (std::uint64_t(load_u32le(p + 4)) << 32);
}
// Signed and float loads: the same bytes, reinterpreted (two's complement, IEEE 754).
inline std::int16_t load_i16le(const std::uint8_t* p) { return static_cast<std::int16_t>(load_u16le(p)); }
inline std::int32_t load_i32le(const std::uint8_t* p) { return static_cast<std::int32_t>(load_u32le(p)); }
inline std::int16_t load_i16be(const std::uint8_t* p) { return static_cast<std::int16_t>(load_u16be(p)); }
inline std::int32_t load_i32be(const std::uint8_t* p) { return static_cast<std::int32_t>(load_u32be(p)); }
inline float load_f32le(const std::uint8_t* p) { return std::bit_cast<float>(load_u32le(p)); }
inline double load_f64le(const std::uint8_t* p) { return std::bit_cast<double>(load_u64le(p)); }

// Checked fixed-offset reads: false when [offset, offset + size) does not fit.
inline bool fits(Bytes data, std::size_t offset, std::size_t size) {
    return offset <= data.size() && size <= data.size() - offset;
}

class ByteReader {
public:
    explicit ByteReader(Bytes data) : data_(data) {}

    std::size_t position() const { return pos_; }
    std::size_t size() const { return data_.size(); }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool at_end() const { return pos_ == data_.size(); }
    Bytes data() const { return data_; }

    Status seek(std::size_t position);
    Status skip(std::size_t count);

    Result<std::uint8_t> u8();
    Result<std::int8_t> i8();
    Result<std::uint16_t> u16le();
    Result<std::int16_t> i16le();
    Result<std::uint32_t> u32le();
    Result<std::int32_t> i32le();
    Result<std::uint64_t> u64le();
    Result<float> f32le();
    Result<double> f64le();
    Result<std::uint16_t> u16be();
    Result<std::int16_t> i16be();
    Result<std::uint32_t> u32be();
    Result<std::int32_t> i32be();

    // A view of the next `count` bytes; the reader moves past them.
    Result<Bytes> bytes(std::size_t count);
    // The next `count` bytes without moving.
    Result<Bytes> peek(std::size_t count) const;

private:
    Error overrun(std::size_t wanted) const;
    // Loads N bytes from the current position and moves past them.
    template <std::size_t N, auto Load>
    Result<decltype(Load(nullptr))> take();

    Bytes data_;
    std::size_t pos_ = 0;
};

}  // namespace kelva_base
