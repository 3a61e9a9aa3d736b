#include "formats/import/sfx.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/import/media_common.hpp"

namespace olvex::import::sfx {

using kelva_base::load_u32le;
using namespace olvex::import::media;

namespace {
constexpr std::size_t kFileHeader = 52;
constexpr std::size_t kEffectHeader = 27;

std::string strip_nuls(std::string text) {
    const auto first = text.find_first_not_of('\0');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of('\0');
    return text.substr(first, last - first + 1);
}
}  // namespace

OlvexResult<SfxBank> parse_sfx(std::span<const std::uint8_t> data) {
    if (data.size() < kFileHeader) return unexpected_eof();
    if (!tag_is(data, 0, "FXHD"))
        return OlvexError::parse("expected FXHD tag, got " + quoted(utf8_lossy(data.subspan(0, 4))));
    SfxBank bank;
    bank.description = strip_nuls(utf8_lossy(data.subspan(8, 32)));
    if (!tag_is(data, 44, "FXDT"))
        return OlvexError::parse("expected FXDT tag, got " + quoted(utf8_lossy(data.subspan(44, 4))));
    const std::uint32_t count = load_u32le(&data[40]);
    // Every effect needs at least its header, so the count is bounded before any allocation.
    if (count > (data.size() - kFileHeader) / kEffectHeader)
        return OlvexError::parse("SFX effect count exceeds file length");

    struct Place {
        std::size_t start;
        std::size_t length;
    };
    std::vector<Place> places;
    places.reserve(count);
    bank.effects.reserve(count);
    std::size_t pos = kFileHeader;
    for (std::uint32_t j = 0; j < count; ++j) {
        if (data.size() - pos < kEffectHeader) return unexpected_eof();
        const std::uint8_t* h = &data[pos];
        const std::uint32_t type_id = load_u32le(h);
        if (type_id >= 4)
            return OlvexError::parse("effect " + std::to_string(j) + ": unknown audio type_id " +
                                     std::to_string(type_id));
        const std::uint32_t length = load_u32le(h + 22);
        if (data.size() - pos - kEffectHeader < length)
            return OlvexError::parse("SFX effect " + std::to_string(j) + ": PCM payload exceeds file length");
        SfxEffect effect;
        effect.type_id = std::uint8_t(type_id);
        effect.sample_rate = load_u32le(h + 8);
        effect.base_volume = h[12];
        effect.repetitions = h[13];
        effect.loop_offset = load_u32le(h + 14);
        effect.loop_end = load_u32le(h + 18);
        bank.effects.push_back(std::move(effect));
        places.push_back({pos + kEffectHeader, length});
        pos += kEffectHeader + length;
    }
    for (std::size_t j = 0; j < places.size(); ++j) {
        const auto payload = data.subspan(places[j].start, places[j].length);
        bank.effects[j].pcm.assign(payload.begin(), payload.end());
    }
    return bank;
}

}  // namespace olvex::import::sfx
