#include "assets/sound/lifetimes.hpp"

#include <limits>

#include "assets/sound/records.hpp"

namespace kelva_assets::sound {

using kelva_base::Error;
using kelva_base::Result;

namespace {

constexpr std::uint64_t kI32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t wrap_i32(std::uint32_t v) { return static_cast<std::int32_t>(v); }

Result<std::int32_t> text_lifetime(const DialogueLineSource& entry) {
    for (char c : entry.text) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b == 0 || b >= 128) return Error("dialogue lifetime requires supported original ASCII text without embedded NUL");
    }
    if (entry.text.size() > kI32Max) return Error("dialogue text byte count exceeds signed lifetime range");
    return wrap_i32(static_cast<std::uint32_t>(entry.text.size()) * 15u);
}

Result<std::int32_t> voice_lifetime(const DialogueLineSource& entry) {
    if (!entry.audio) return Error("dialogue text entry has a remembered voice sample");
    const auto& audio = *entry.audio;
    const std::uint64_t n = audio.pcm.size();
    if (n > kI32Max) return Error("dialogue PCM byte count exceeds signed lifetime range");
    const auto rate = static_cast<std::int32_t>(audio.sample_rate);
    const std::int32_t channels = format_channels(audio.type_id);
    const std::int32_t sample_bytes = format_bits(audio.type_id) / 8;
    std::int32_t d = 0;
    if (rate < 0 || __builtin_mul_overflow(rate, channels, &d) || __builtin_mul_overflow(d, sample_bytes, &d) || d <= 0)
        return Error("dialogue voice has unsupported sample rate or PCM layout");
    return wrap_i32(static_cast<std::uint32_t>(n) * 256u) / d;
}

}  // namespace

Result<std::int32_t> export_dialogue_voice(const DialogueLineSource& entry, bool voice) {
    return voice ? voice_lifetime(entry) : text_lifetime(entry);
}

}  // namespace kelva_assets::sound
