#include "formats/import/disc_bytes.hpp"

#include <fmt/core.h>

#include "base/bytes.hpp"
#include "base/panic.hpp"

namespace olvex::import::cdrom {

std::uint32_t read_u32_le(std::span<const std::uint8_t> buffer, std::size_t offset) {
    if (!kelva_base::fits(buffer, offset, 4))
        kelva_base::panic(fmt::format("read_u32_le at {} in a buffer of {} bytes", offset, buffer.size()));
    return kelva_base::load_u32le(&buffer[offset]);
}

InvalidData invalid_data(std::string_view message) {
    return InvalidData{std::make_error_code(std::errc::invalid_argument), std::string(message)};
}

}  // namespace olvex::import::cdrom
