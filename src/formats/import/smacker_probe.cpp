#include "formats/import/smacker_probe.hpp"

#include "base/bytes.hpp"

namespace olvex::import::smacker {

using kelva_base::load_i32le;
using kelva_base::load_u32le;

std::variant<SmackerHeader, std::string> probe_smacker_header(std::span<const std::uint8_t> b) {
    if (b.size() < 104 || b[0] != 'S' || b[1] != 'M' || b[2] != 'K' || (b[3] != '2' && b[3] != '4'))
        return std::string("SMK: missing or invalid header");
    SmackerHeader h;
    h.width = load_u32le(&b[4]);
    h.height = load_u32le(&b[8]);
    h.frame_count = load_u32le(&b[12]);
    const auto rate = load_i32le(&b[16]);
    const std::uint64_t magnitude = rate < 0 ? std::uint64_t(-std::int64_t(rate)) : std::uint64_t(rate);
    const std::uint64_t period = magnitude * (rate < 0 ? 10u : 1000u);
    if (period == 0 || period > 0xFFFFFFFFull) return std::string("SMK: invalid frame timing");
    h.frame_period_us = std::uint32_t(period);
    if (h.frame_count == 0 || h.width < 1 || h.width > 4096 || h.height < 1 || h.height > 4096)
        return std::string("SMK: invalid dimensions/frame count");
    h.double_height = (b[20] & 6) != 0;
    for (std::size_t at = 72; at <= 96; at += 4) {
        if ((load_u32le(&b[at]) & 0xFFFFFFu) != 0) {
            h.has_audio = true;
            break;
        }
    }
    return h;
}

}  // namespace olvex::import::smacker
