// labels: exportbase base tool
#include "base/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/tools.hpp"

using kelva_base::as_bytes;
using kelva_base::siphash13;

namespace {

// A second, deliberately plain reading of the algorithm: pad the whole message
// first, then compress word by word.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

std::uint64_t reference_siphash13(std::uint64_t k0, std::uint64_t k1, const std::string& message) {
    std::uint64_t v[4] = {k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
                          k1 ^ 0x7465646279746573ULL};
    auto sipround = [&] {
        v[0] += v[1]; v[1] = rotl(v[1], 13); v[1] ^= v[0]; v[0] = rotl(v[0], 32);
        v[2] += v[3]; v[3] = rotl(v[3], 16); v[3] ^= v[2];
        v[0] += v[3]; v[3] = rotl(v[3], 21); v[3] ^= v[0];
        v[2] += v[1]; v[1] = rotl(v[1], 17); v[1] ^= v[2]; v[2] = rotl(v[2], 32);
    };
    std::vector<std::uint8_t> padded(message.begin(), message.end());
    while (padded.size() % 8 != 7) padded.push_back(0);
    padded.push_back(static_cast<std::uint8_t>(message.size() & 0xff));
    for (std::size_t i = 0; i < padded.size(); i += 8) {
        std::uint64_t m = 0;
        for (int b = 7; b >= 0; --b) m = (m << 8) | padded[i + b];
        v[3] ^= m;
        sipround();
        v[0] ^= m;
    }
    v[2] ^= 0xff;
    sipround(); sipround(); sipround();
    return v[0] ^ v[1] ^ v[2] ^ v[3];
}

std::string sample(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + 7) & 0xff);
    return s;
}

}  // namespace

TEST(SipHash13, AgreesWithPlainReadingAtEveryTailLength) {
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::string m = sample(n);
        EXPECT_EQ(siphash13(0, 0, as_bytes(m)), reference_siphash13(0, 0, m)) << n;
        EXPECT_EQ(siphash13(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, as_bytes(m)),
                  reference_siphash13(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, m))
            << n;
    }
}

TEST(SipHash13, PiecesGiveTheSameResultAsTheWhole) {
    const std::string m = sample(100);
    for (std::size_t a : {0u, 1u, 7u, 8u, 9u, 50u}) {
        for (std::size_t b = a; b <= 100; b += 13) {
            kelva_base::SipHasher13 h;
            h.update(as_bytes(std::string_view(m).substr(0, a)));
            h.update(as_bytes(std::string_view(m).substr(a, b - a)));
            h.update(as_bytes(std::string_view(m).substr(b)));
            EXPECT_EQ(h.finish(), siphash13(0, 0, as_bytes(m))) << a << " " << b;
        }
    }
}

// CPython hashes bytes with SipHash-1-3 under zero keys when PYTHONHASHSEED=0.
TEST(SipHash13, AgreesWithPythonHash) {
    KELVA_REQUIRE_TOOL("python3");
    auto probe = kelva_fixtures::run_command(
        {"python3", "-c", "import sys; print(sys.hash_info.algorithm)"}, {}, {"PYTHONHASHSEED=0"});
    if (probe.out != "siphash13\n") GTEST_SKIP() << "python3 does not hash with siphash13: " << probe.out;
    for (std::size_t n : {1u, 7u, 8u, 15u, 64u, 1000u}) {
        const std::string m = sample(n);
        auto run = kelva_fixtures::run_command(
            {"python3", "-c", "import sys; print(hash(sys.stdin.buffer.read()) % 2**64)"}, m, {"PYTHONHASHSEED=0"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::to_string(siphash13(0, 0, as_bytes(m))) + "\n") << n;
    }
}
