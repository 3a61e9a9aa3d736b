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

template <std::size_t N, auto Load>
Result<decltype(Load(nullptr))> ByteReader::take() {
    if (remaining() < N) return overrun(N);
    const std::uint8_t* p = data_.data() + pos_;
    pos_ += N;
    return Load(p);
}

namespace {
std::uint8_t load_u8(const std::uint8_t* p) { return p[0]; }
std::int8_t load_i8(const std::uint8_t* p) { return static_cast<std::int8_t>(p[0]); }
}  // namespace

Result<std::uint8_t> ByteReader::u8() { return take<1, load_u8>(); }
Result<std::int8_t> ByteReader::i8() { return take<1, load_i8>(); }
Result<std::uint16_t> ByteReader::u16le() { return take<2, load_u16le>(); }
Result<std::int16_t> ByteReader::i16le() { return take<2, load_i16le>(); }
Result<std::uint32_t> ByteReader::u32le() { return take<4, load_u32le>(); }
Result<std::int32_t> ByteReader::i32le() { return take<4, load_i32le>(); }
Result<std::uint64_t> ByteReader::u64le() { return take<8, load_u64le>(); }
Result<float> ByteReader::f32le() { return take<4, load_f32le>(); }
Result<double> ByteReader::f64le() { return take<8, load_f64le>(); }
Result<std::uint16_t> ByteReader::u16be() { return take<2, load_u16be>(); }
Result<std::int16_t> ByteReader::i16be() { return take<2, load_i16be>(); }
Result<std::uint32_t> ByteReader::u32be() { return take<4, load_u32be>(); }
Result<std::int32_t> ByteReader::i32be() { return take<4, load_i32be>(); }

}  // namespace kelva_base
