// labels: base tool
#include "base/digest.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/tools.hpp"

using kelva_base::as_bytes;
using kelva_base::blake3_hex;

TEST(Blake3, KnownVectors) {
    EXPECT_EQ(blake3_hex(as_bytes("")), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
    EXPECT_EQ(blake3_hex(as_bytes("abc")), "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

TEST(Blake3, IncrementalMatchesOneShot) {
    std::string data(100000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
    kelva_base::Blake3Hasher hasher;
    hasher.update(std::string_view(data).substr(0, 1234));
    hasher.update(std::string_view(data).substr(1234));
    auto digest = hasher.finalize();
    EXPECT_EQ(kelva_base::to_hex(digest), blake3_hex(as_bytes(data)));
}

TEST(Blake3, AgreesWithB3sum) {
    KELVA_REQUIRE_TOOL("b3sum");
    // Sizes around the chunk (1024) and SIMD batch boundaries.
    for (std::size_t size : {0u, 1u, 1023u, 1024u, 1025u, 4096u, 65537u, 1000000u}) {
        std::string data(size, '\0');
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + size) % 256);
        auto run = kelva_fixtures::run_command({"b3sum", "--no-names"}, data);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, blake3_hex(as_bytes(data)) + "\n") << "size " << size;
    }
}
