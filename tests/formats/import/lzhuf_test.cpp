// labels: media tool
#include "formats/import/lzhuf.hpp"

#include <gtest/gtest.h>

#include "fixtures/lzhuf_writer.hpp"
#include "fixtures/tools.hpp"

using namespace kelva_fixtures;
using olvex::import::lzhuf::decompress;

namespace {

ByteVec sample(std::size_t n, unsigned seed) {
    ByteVec v(n);
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Mostly repetitive with some noise, so both literals and matches occur.
        v[i] = (x >> 28) < 3 ? std::uint8_t(x >> 16) : std::uint8_t("the quick brown fox "[i % 20]);
    }
    return v;
}

std::vector<std::uint8_t> ok_or_empty(const std::variant<std::vector<std::uint8_t>, std::string>& r) {
    return std::holds_alternative<std::vector<std::uint8_t>>(r) ? std::get<0>(r) : std::vector<std::uint8_t>{};
}

}  // namespace

TEST(Lzhuf, RoundTripsTheTestEncoder) {
    struct Case {
        const char* name;
        ByteVec data;
        bool matches;
    };
    ByteVec spaces(100, ' ');  // matches reaching into the initial all-space dictionary
    ByteVec all_bytes(256);
    for (int i = 0; i < 256; ++i) all_bytes[i] = std::uint8_t(i);
    const Case cases[] = {
        {"one byte", {42}, true},
        {"spaces", spaces, true},
        {"every byte value", all_bytes, true},
        {"literals only", sample(3000, 7), false},
        {"text with matches", sample(20000, 3), true},
        // Long enough for the adaptive tree to be rebuilt at the frequency limit.
        {"tree rebuild", sample(70000, 9), true},
    };
    for (const auto& c : cases) {
        const ByteVec packed = lzhuf_encode(c.data, c.matches);
        auto out = decompress(packed, c.data.size());
        ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(out)) << c.name << ": " << std::get<1>(out);
        EXPECT_EQ(std::get<0>(out), c.data) << c.name;
    }
}

TEST(Lzhuf, ShortInputAndLeftovers) {
    const ByteVec data = sample(500, 5);
    ByteVec packed = lzhuf_encode(data);
    // Packed bytes after the output is full are ignored.
    ByteVec longer = packed;
    longer.insert(longer.end(), 100, 0xAB);
    EXPECT_EQ(ok_or_empty(decompress(longer, data.size())), data);
    // A prefix of the output needs only a prefix of the input.
    EXPECT_EQ(ok_or_empty(decompress(packed, 100)), ByteVec(data.begin(), data.begin() + 100));
    // Asking for more than the input holds runs out of packed bytes.
    auto r = decompress(ByteVec(packed.begin(), packed.begin() + 10), data.size());
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<1>(r), "failed to fill whole buffer");
    EXPECT_EQ(ok_or_empty(decompress({}, 0)), ByteVec{});
}

TEST(Lzhuf, LhasaExtractsTheTestEncodersArchive) {
    KELVA_REQUIRE_TOOL("lhasa");
    TempDir dir;
    const ByteVec data = sample(30000, 13);
    const ByteVec archive = lha_archive_lh1("frame.bin", data);
    write_file(dir / "frames.lzh", std::string(archive.begin(), archive.end()));
    auto test = run_command({"lhasa", "t", (dir / "frames.lzh").string()});
    EXPECT_EQ(test.status, 0) << test.out << test.err;
    auto extracted = run_command({"lhasa", "-pq", (dir / "frames.lzh").string()});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(extracted.out, std::string(data.begin(), data.end()));
}
