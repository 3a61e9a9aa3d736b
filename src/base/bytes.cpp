#include "base/bytes.hpp"

#include <string>

namespace kelva_base {

Error ByteReader::overrun(std::size_t wanted) const {
    return Error("unexpected end of data: need " + std::to_string(wanted) + " bytes at offset " +
                 std::to_string(pos_) + " of " + std::to_string(data_.size()));
}

Status ByteReader::seek(std::size_t position) {
    if (position > data_.size())
        return Error("seek to offset " + std::to_string(position) + " beyond end of data (" +
                     std::to_string(data_.size()) + " bytes)");
    pos_ = position;
    return {};
}

Status ByteReader::skip(std::size_t count) {
    if (count > remaining()) return overrun(count);
    pos_ += count;
    return {};
}

Result<Bytes> ByteReader::peek(std::size_t count) const {
    if (count > remaining()) return overrun(count);
    return data_.subspan(pos_, count);
}

Result<Bytes> ByteReader::bytes(std::size_t count) {
    if (count > remaining()) return overrun(count);
    Bytes out = data_.subspan(pos_, count);
    pos_ += count;
    return out;
}

#define KELVA_READ(type, size, expr)                  \
    if (remaining() < size) return overrun(size);     \
    const std::uint8_t* p = data_.data() + pos_;      \
    pos_ += size;                                     \
    return static_cast<type>(expr)

Result<std::uint8_t> ByteReader::u8() { KELVA_READ(std::uint8_t, 1, p[0]); }
Result<std::int8_t> ByteReader::i8() { KELVA_READ(std::int8_t, 1, p[0]); }
Result<std::uint16_t> ByteReader::u16le() { KELVA_READ(std::uint16_t, 2, load_u16le(p)); }
Result<std::int16_t> ByteReader::i16le() { KELVA_READ(std::int16_t, 2, load_u16le(p)); }
Result<std::uint32_t> ByteReader::u32le() { KELVA_READ(std::uint32_t, 4, load_u32le(p)); }
Result<std::int32_t> ByteReader::i32le() { KELVA_READ(std::int32_t, 4, load_u32le(p)); }
Result<std::uint64_t> ByteReader::u64le() { KELVA_READ(std::uint64_t, 8, load_u64le(p)); }
Result<float> ByteReader::f32le() { KELVA_READ(float, 4, std::bit_cast<float>(load_u32le(p))); }
Result<double> ByteReader::f64le() { KELVA_READ(double, 8, std::bit_cast<double>(load_u64le(p))); }
Result<std::uint16_t> ByteReader::u16be() { KELVA_READ(std::uint16_t, 2, load_u16be(p)); }
Result<std::int16_t> ByteReader::i16be() { KELVA_READ(std::int16_t, 2, load_u16be(p)); }
Result<std::uint32_t> ByteReader::u32be() { KELVA_READ(std::uint32_t, 4, load_u32be(p)); }
Result<std::int32_t> ByteReader::i32be() { KELVA_READ(std::int32_t, 4, load_u32be(p)); }

#undef KELVA_READ

}  // namespace kelva_base
