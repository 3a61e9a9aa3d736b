#include "media/smk/decoder.hpp"

#include "base/bytes.hpp"

namespace smk {

using kelva_base::load_i32le;
using kelva_base::load_u32le;

namespace {

bool signature_ok(std::span<const std::uint8_t> h) {
    return h[0] == 'S' && h[1] == 'M' && h[2] == 'K' && (h[3] == '2' || h[3] == '4');
}

// Frames plus the ring frame, in 32 bits.
Result<std::uint32_t> packet_entries(std::span<const std::uint8_t> h) {
    const std::uint64_t n = std::uint64_t(load_u32le(&h[12])) + (load_u32le(&h[20]) & 1u);
    if (n > 0xFFFFFFFFu) return Error::invalid("frame count overflow");
    return std::uint32_t(n);
}

std::uint64_t complete_size(std::span<const std::uint8_t> h, std::uint32_t n) {
    return kFixedHeaderSize + 5ull * n + load_u32le(&h[52]);
}

}  // namespace

Result<std::optional<std::uint64_t>> header_size(std::span<const std::uint8_t> fixed) {
    if (fixed.size() < kFixedHeaderSize) return std::optional<std::uint64_t>{};
    if (!signature_ok(fixed)) return Error::invalid_signature();
    KELVA_TRY_ASSIGN(const std::uint32_t n, packet_entries(fixed));
    return std::optional<std::uint64_t>(complete_size(fixed, n));
}

Result<Decoder> Decoder::from_header(std::span<const std::uint8_t> h, LogSink log) {
    if (h.size() < kFixedHeaderSize) return Error::invalid("incomplete header");
    if (!signature_ok(h)) return Error::invalid_signature();
    KELVA_TRY_ASSIGN(const std::uint32_t n, packet_entries(h));
    if (h.size() != complete_size(h, n)) return Error::invalid("incomplete or oversized header");

    const std::uint32_t width = load_u32le(&h[4]);
    const std::uint32_t height = load_u32le(&h[8]);
    const std::uint32_t frames = load_u32le(&h[12]);
    const std::uint64_t pixels = std::uint64_t(width) * height;
    if (pixels > kAllocationBudget) return Error::invalid("streaming allocation budget exceeded");
    std::uint64_t total = pixels;
    for (std::size_t at = 24; at < 52; at += 4) total += load_u32le(&h[at]);
    for (std::size_t at = 56; at < 72; at += 4) total += load_u32le(&h[at]);
    if (width == 0 || height == 0 || frames == 0 || total > kAllocationBudget)
        return Error::invalid("invalid dimensions or streaming allocation budget exceeded");
    // Blocks are whole 4x4 squares; a partial edge block has no agreed meaning.
    if (width % 4 != 0 || height % 4 != 0) return Error::invalid("width or height not a multiple of 4");

    Decoder d;
    d.log_ = std::move(log);
    d.width_ = width;
    d.height_ = height;
    d.frame_count_ = frames;
    d.version_ = char(h[3]);
    const auto rate = load_i32le(&h[16]);
    d.frame_interval_ = rate > 0 ? double(rate) * 1000.0 : rate < 0 ? double(rate) * -10.0 : 100000.0;
    const std::uint32_t flags = load_u32le(&h[20]);
    d.ring_ = (flags & 1u) != 0;
    d.row_mode_ = (flags & 4u) ? RowMode::Doubled : (flags & 2u) ? RowMode::Interlaced : RowMode::None;

    for (std::size_t k = 0; k < 7; ++k) {
        const std::uint32_t word = load_u32le(&h[72 + 4 * k]);
        if (!(word & (1u << 30))) continue;
        AudioTrack& t = d.tracks_[k];
        t.exists = true;
        t.buffer.assign(load_u32le(&h[24 + 4 * k]), 0);
        if (word & (3u << 26)) {
            t.compression = Compression::Bink;
            if (d.log_) d.log_("smk::smk", "audio track " + std::to_string(k) + " uses Bink compression (unsupported)");
        } else {
            t.compression = (word & (1u << 31)) ? Compression::Dpcm : Compression::Raw;
        }
        t.channels = (word & (1u << 28)) ? 2 : 1;
        t.bits = (word & (1u << 29)) ? 16 : 8;
        t.rate = word & 0xFFFFFFu;
    }

    d.frame_sizes_.resize(n);
    d.frame_types_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) d.frame_sizes_[i] = load_u32le(&h[104 + 4 * std::size_t(i)]) & ~3u;
    const std::size_t types_at = 104 + 4 * std::size_t(n);
    std::copy(h.begin() + types_at, h.begin() + types_at + n, d.frame_types_.begin());

    BitReader bits(h.subspan(types_at + n));
    KELVA_TRY_ASSIGN(d.trees_.mono_map, HuffTree16::build(bits, load_u32le(&h[56])));
    KELVA_TRY_ASSIGN(d.trees_.mono_colours, HuffTree16::build(bits, load_u32le(&h[60])));
    KELVA_TRY_ASSIGN(d.trees_.full, HuffTree16::build(bits, load_u32le(&h[64])));
    KELVA_TRY_ASSIGN(d.trees_.type, HuffTree16::build(bits, load_u32le(&h[68])));

    d.image_.assign(std::size_t(pixels), 0);
    return d;
}

Result<FrameStatus> Decoder::decode_packet(std::span<const std::uint8_t> packet) {
    if (next_packet_ >= frame_sizes_.size()) return Error::invalid("packet after end of stream");
    if (packet.size() != frame_sizes_[next_packet_]) return Error::invalid("incorrect packet length");
    current_frame_ = next_packet_++;
    KELVA_TRY(decode_frame(packet));
    return next_packet_ < frame_sizes_.size() ? FrameStatus::More : FrameStatus::Last;
}

Status Decoder::decode_frame(std::span<const std::uint8_t> packet) {
    for (auto& t : tracks_) t.decoded = 0;
    const std::size_t s = packet.size();
    if (s == 0) return {};
    const std::uint32_t type = frame_types_[current_frame_];
    std::size_t pos = 0, left = s;
    if (type & 1u) {
        const std::size_t c = std::size_t(packet[0]) * 4;
        if (s < c) return Error::invalid("palette size exceeds chunk");
        if (packet[0] != 0 && video_enabled_) KELVA_TRY(decode_palette(palette_, packet.subspan(1, c - 1)));
        pos = c;
        left = s - c;
    }
    for (std::size_t k = 0; k < 7; ++k) {
        if (!(type & (2u << k))) continue;
        if (left < 4) return Error::invalid("no data for audio record");
        const std::uint32_t length = load_u32le(&packet[pos]);
        if (left < length) return Error::invalid("audio size exceeds chunk");
        if (length >= 5 && tracks_[k].enabled)
            KELVA_TRY(decode_audio(tracks_[k], packet.subspan(pos + 4, length - 4), log_));
        pos += length;
        left -= length;
    }
    if (video_enabled_) KELVA_TRY(decode_video(trees_, image_, width_, height_, version_, packet.subspan(pos, left)));
    return {};
}

std::span<const std::uint8_t> Decoder::audio_data(std::size_t track) const {
    if (track > 6) return {};
    const AudioTrack& t = tracks_[track];
    return std::span<const std::uint8_t>(t.buffer).first(t.decoded);
}

AudioInfo Decoder::audio_info() const {
    AudioInfo info;
    for (std::size_t k = 0; k < 7; ++k) {
        const AudioTrack& t = tracks_[k];
        if (!t.exists) continue;
        info.present |= std::uint8_t(1u << k);
        info.rate[k] = t.rate;
        info.channels[k] = t.channels;
        info.bits[k] = t.bits;
    }
    return info;
}

}  // namespace smk
