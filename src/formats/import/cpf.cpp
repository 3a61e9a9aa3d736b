#include "formats/import/cpf.hpp"

#include <string>

#include "base/bytes.hpp"

namespace olvex::import::cpf {

namespace {

void put_u32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (8 * i));
}

}  // namespace

OlvexResult<ConsolePreferences> parse_cpf(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kCpfSize)
        return OlvexError::parse("CPF file must be exactly " + std::to_string(kCpfSize) + " bytes, got " +
                                 std::to_string(bytes.size()));
    if (bytes[0] != '2' || bytes[1] != '.' || bytes[2] != '0') return OlvexError::parse("CPF signature must be 2.0");
    const std::uint8_t* p = bytes.data();
    using kelva_base::load_i32le;
    using kelva_base::load_u32le;
    ConsolePreferences out;
    out.font = load_u32le(p + 3);
    out.shadow = load_u32le(p + 7);
    for (int k = 0; k < 4; ++k) out.colors[k] = load_u32le(p + 11 + 4 * k);
    out.hex_lines = load_i32le(p + 27);
    out.paper_disabled = load_u32le(p + 31);
    out.background = p[35];
    out.screen_limit = load_i32le(p + 36);
    return out;
}

std::array<std::uint8_t, kCpfSize> cpf_bytes(const ConsolePreferences& prefs) {
    std::array<std::uint8_t, kCpfSize> out{};
    out[0] = '2';
    out[1] = '.';
    out[2] = '0';
    put_u32(&out[3], prefs.font);
    put_u32(&out[7], prefs.shadow);
    for (int k = 0; k < 4; ++k) put_u32(&out[11 + 4 * k], prefs.colors[k]);
    put_u32(&out[27], static_cast<std::uint32_t>(prefs.hex_lines));
    put_u32(&out[31], prefs.paper_disabled);
    out[35] = prefs.background;
    put_u32(&out[36], static_cast<std::uint32_t>(prefs.screen_limit));
    return out;
}

}  // namespace olvex::import::cpf
