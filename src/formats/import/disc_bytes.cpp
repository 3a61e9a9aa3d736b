#include "formats/import/disc_bytes.hpp"

#include <cstdio>
#include <cstdlib>

#include "base/bytes.hpp"

namespace olvex::import::cdrom {

std::uint32_t read_u32_le(std::span<const std::uint8_t> buffer, std::size_t offset) {
    if (!kelva_base::fits(buffer, offset, 4)) {
        std::fprintf(stderr, "internal fault: read_u32_le at %zu in a buffer of %zu bytes\n", offset, buffer.size());
        std::abort();
    }
    return kelva_base::load_u32le(&buffer[offset]);
}

InvalidData invalid_data(std::string_view message) {
    return InvalidData{std::make_error_code(std::errc::invalid_argument), std::string(message)};
}

}  // namespace olvex::import::cdrom
