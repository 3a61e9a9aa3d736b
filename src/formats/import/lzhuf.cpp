#include "formats/import/lzhuf.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" {
#include <lha_decoder.h>
}

namespace olvex::import::lzhuf {

namespace {

struct Source {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
};

std::size_t feed(void* buf, std::size_t len, void* user) {
    auto* src = static_cast<Source*>(user);
    const std::size_t n = std::min(len, src->data.size() - src->pos);
    std::memcpy(buf, src->data.data() + src->pos, n);
    src->pos += n;
    return n;
}

struct DecoderFree {
    void operator()(LHADecoder* d) const { lha_decoder_free(d); }
};

}  // namespace

std::variant<std::vector<std::uint8_t>, std::string> decompress(std::span<const std::uint8_t> packed,
                                                                std::size_t output_length) {
    static char method[] = "-lh1-";
    LHADecoderType* type = lha_decoder_for_name(method);
    if (!type) return std::string("LZHUF decoder unavailable");
    Source src{packed, 0};
    std::unique_ptr<LHADecoder, DecoderFree> decoder(lha_decoder_new(type, feed, &src, output_length));
    if (!decoder) return std::string("LZHUF decoder could not be created");

    std::vector<std::uint8_t> out;
    // One packed byte yields at most 48 output bytes (a 60-byte match costs at
    // least 10 bits), so the first reservation never exceeds what the input can give.
    const std::size_t likely = packed.size() > (SIZE_MAX / 64) ? output_length : packed.size() * 48 + 64;
    out.reserve(std::min(output_length, likely));
    constexpr std::size_t kChunk = 1 << 16;
    while (out.size() < output_length) {
        const std::size_t want = std::min(kChunk, output_length - out.size());
        const std::size_t at = out.size();
        out.resize(at + want);
        const std::size_t got = lha_decoder_read(decoder.get(), out.data() + at, want);
        out.resize(at + got);
        if (got == 0) return std::string("failed to fill whole buffer");
    }
    return out;
}

}  // namespace olvex::import::lzhuf
