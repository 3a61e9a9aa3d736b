#include "media/packets.hpp"

#include <cstring>

namespace kelva_media {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

Status MemorySource::read_exact(std::span<std::uint8_t> out) {
    const std::size_t left = bytes_.size() - pos_;
    if (out.size() > left) {
        pos_ = bytes_.size();
        return Error("unexpected end of data: " + std::to_string(out.size()) + " bytes wanted, " +
                     std::to_string(left) + " left");
    }
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + pos_, out.size());
    pos_ += out.size();
    return {};
}

namespace packets {

Result<PacketStream> PacketStream::open(std::unique_ptr<ByteSource> source, std::uint8_t mask, smk::LogSink log) {
    std::vector<std::uint8_t> header(smk::kFixedHeaderSize);
    KELVA_TRY(source->read_exact(header));
    auto size = smk::header_size(header);
    if (!size) return size.error().to_error();
    if (!*size) return Error("incomplete movie header");
    const std::uint64_t total = **size;
    if (total > kStreamingCapacity) return Error("movie header exceeds streaming capacity");
    header.resize(std::size_t(total));
    KELVA_TRY(source->read_exact(std::span(header).subspan(smk::kFixedHeaderSize)));
    auto decoder = smk::Decoder::from_header(header, std::move(log));
    if (!decoder) return decoder.error().to_error();
    decoder->set_video_enabled((mask & 0x80u) != 0);
    for (std::size_t k = 0; k < 7; ++k) decoder->set_track_enabled(k, (mask >> k) & 1u);
    return PacketStream(std::move(source), std::move(decoder).value());
}

Result<bool> PacketStream::next_packet() {
    if (decoder_.next_packet() >= decoder_.packet_count()) return false;
    const std::uint32_t size = decoder_.packet_size(decoder_.next_packet());
    if (size > kStreamingCapacity) return Error("movie packet exceeds streaming capacity");
    packet_.resize(size);
    if (auto read = source_->read_exact(packet_); !read) return Error(read.error()).context("truncated movie packet");
    auto status = decoder_.decode_packet(packet_);
    if (!status) return status.error().to_error();
    return true;
}

}  // namespace packets
}  // namespace kelva_media
