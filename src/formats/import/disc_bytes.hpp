#pragma once
// Byte primitives of the disc image reader.
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

namespace olvex::import::cdrom {

// Little-endian u32 at `offset`; the caller guarantees offset + 4 <= size
// (a violation is an internal fault and goes to the engine's panic handler).
std::uint32_t read_u32_le(std::span<const std::uint8_t> buffer, std::size_t offset);

// An I/O failure of kind invalid data carrying its own copy of the message.
struct InvalidData {
    std::error_code code;
    std::string message;
    const std::string& what() const { return message; }
};
InvalidData invalid_data(std::string_view message);

}  // namespace olvex::import::cdrom
