#pragma once
// One Smacker movie's decoding state: built from the complete header, then
// fed one packet per frame. It never seeks and holds no frame but the current one.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "media/smk/audio.hpp"
#include "media/smk/video.hpp"

namespace smk {

inline constexpr std::size_t kFixedHeaderSize = 104;
// Image, audio buffers and tree allocations together.
inline constexpr std::uint64_t kAllocationBudget = 0x4000000;  // 64 MiB

enum class RowMode : std::uint8_t { None, Interlaced, Doubled };
enum class FrameStatus : std::uint8_t { More, Last };

struct AudioInfo {
    std::uint8_t present = 0;  // bit k: track k exists
    std::array<std::uint32_t, 7> rate{};
    std::array<std::uint8_t, 7> channels{};
    std::array<std::uint8_t, 7> bits{};
};

// The complete header's length from its first 104 bytes; nothing when fewer are given.
Result<std::optional<std::uint64_t>> header_size(std::span<const std::uint8_t> fixed);

class Decoder {
public:
    // `header` must be exactly the complete header. Warnings go to `log`, now and later.
    static Result<Decoder> from_header(std::span<const std::uint8_t> header, LogSink log = {});

    Result<FrameStatus> decode_packet(std::span<const std::uint8_t> packet);

    // The bytes decoded for track 0..6 this frame; empty for other numbers.
    std::span<const std::uint8_t> audio_data(std::size_t track) const;
    AudioInfo audio_info() const;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    RowMode row_mode() const { return row_mode_; }
    char version() const { return version_; }
    // Frames without the ring frame.
    std::uint32_t frame_count() const { return frame_count_; }
    bool has_ring_frame() const { return ring_; }
    // Microseconds per frame.
    double frame_interval() const { return frame_interval_; }
    std::span<const std::uint8_t> image() const { return image_; }
    const Palette& palette() const { return palette_; }

    // Packets in the stream (ring frame included), the next one expected, the last accepted.
    std::uint32_t packet_count() const { return std::uint32_t(frame_sizes_.size()); }
    std::uint32_t next_packet() const { return next_packet_; }
    std::uint32_t current_frame() const { return current_frame_; }
    // Packet length of entry `index` (flag bits cleared).
    std::uint32_t packet_size(std::uint32_t index) const { return frame_sizes_[index]; }

    bool video_enabled() const { return video_enabled_; }
    void set_video_enabled(bool on) { video_enabled_ = on; }
    const AudioTrack& track(std::size_t k) const { return tracks_[k]; }
    void set_track_enabled(std::size_t k, bool on) { tracks_[k].enabled = on; }

private:
    Decoder() = default;
    Status decode_frame(std::span<const std::uint8_t> packet);

    std::vector<std::uint32_t> frame_sizes_;
    std::vector<std::uint8_t> frame_types_;
    VideoTrees trees_;
    std::vector<std::uint8_t> image_;
    Palette palette_{};
    std::uint32_t width_ = 0, height_ = 0;
    RowMode row_mode_ = RowMode::None;
    char version_ = '2';
    double frame_interval_ = 0;
    std::uint32_t frame_count_ = 0;
    bool ring_ = false;
    bool video_enabled_ = true;
    std::array<AudioTrack, 7> tracks_;
    std::uint32_t next_packet_ = 0;
    std::uint32_t current_frame_ = 0;
    LogSink log_;
};

}  // namespace smk
