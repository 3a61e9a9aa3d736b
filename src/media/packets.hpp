#pragma once
// Feeds a Smacker decoder from a byte source: the header in two reads, then one
// length-checked packet a frame, never more than 8 MiB at a time.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "media/smk/decoder.hpp"

namespace kelva_media {

// Bytes read strictly in order; no seeking.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills `out` completely or fails (a short read is a failure).
    virtual kelva_base::Status read_exact(std::span<std::uint8_t> out) = 0;
};

// A source over bytes in memory. A short read leaves it at its end.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    kelva_base::Status read_exact(std::span<std::uint8_t> out) override;
    std::size_t position() const { return pos_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

namespace packets {

// The most a header or a single packet may take; exactly this much is accepted.
inline constexpr std::uint64_t kStreamingCapacity = 0x800000;  // 8 MiB

class PacketStream {
public:
    // Mask bit 7 enables the video, bit k (0..6) audio track k. On failure the source is dropped.
    static kelva_base::Result<PacketStream> open(std::unique_ptr<ByteSource> source, std::uint8_t mask,
                                                 smk::LogSink log = {});

    // True: one more frame decoded; false: no packet left (nothing is read).
    kelva_base::Result<bool> next_packet();

    smk::Decoder& decoder() { return decoder_; }
    const smk::Decoder& decoder() const { return decoder_; }

private:
    PacketStream(std::unique_ptr<ByteSource> source, smk::Decoder decoder)
        : source_(std::move(source)), decoder_(std::move(decoder)) {}

    std::unique_ptr<ByteSource> source_;
    smk::Decoder decoder_;
    std::vector<std::uint8_t> packet_;
};

}  // namespace packets
}  // namespace kelva_media
