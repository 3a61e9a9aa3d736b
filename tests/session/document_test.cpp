// labels: json
#include "session/document.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <vector>

#include "base/digest.hpp"
#include "engine/log.hpp"

namespace json = kelva_base::json;
namespace doc = kelva_session::document;

namespace {

struct Clock {
    std::uint64_t secs = 0;
    float scale = 1.0f;
    bool operator==(const Clock&) const = default;
};

struct Snapshot {
    std::uint32_t version = 1;
    std::string world;
    std::vector<float> heights;
    std::optional<std::uint16_t> movie_unlocks;
    std::optional<Clock> clock;
    std::map<std::uint64_t, std::string> actor_models;
    bool operator==(const Snapshot&) const = default;
};

}  // namespace

template <>
struct json::Record<Clock> {
    static constexpr std::string_view name = "ClockRecord";
    static constexpr auto fields = std::make_tuple(field("secs", &Clock::secs), field("scale", &Clock::scale));
};
template <>
struct json::Record<Snapshot> {
    static constexpr std::string_view name = "Snapshot";
    static constexpr auto fields =
        std::make_tuple(field("version", &Snapshot::version), field("world", &Snapshot::world),
                        field("heights", &Snapshot::heights), field("movie_unlocks", &Snapshot::movie_unlocks),
                        field("clock", &Snapshot::clock), field("actor_models", &Snapshot::actor_models));
};

namespace {

Snapshot sample() {
    Snapshot s;
    s.world = "caves \"east\"";
    s.heights = {0.1f, -2.5f, 1e13f};
    s.movie_unlocks = 7;
    s.clock = Clock{12, 0.5f};
    s.actor_models = {{12, "b"}, {5, "a"}};
    return s;
}

std::string with_payload(std::string_view payload) {
    std::string out(doc::kHeaderLine);
    out += kelva_base::blake3_hex(kelva_base::as_bytes(payload));
    out += '\n';
    out += payload;
    return out;
}

std::string decode_error(std::string_view document) {
    auto r = doc::decode_session_document<Snapshot>(document);
    return r ? std::string("ok") : r.error().chained();
}

}  // namespace

TEST(SessionDocument, RoundTripAndLayout) {
    auto encoded = doc::encode_session_document(sample());
    ASSERT_TRUE(encoded) << encoded.error().chained();
    const std::string& d = *encoded;
    const std::string payload =
        "{\"version\":1,\"world\":\"caves \\\"east\\\"\",\"heights\":[0.1,-2.5,1e+13],\"movie_unlocks\":7,"
        "\"clock\":{\"secs\":12,\"scale\":0.5},\"actor_models\":{\"5\":\"a\",\"12\":\"b\"}}";
    ASSERT_EQ(d.size(), payload.size() + 81);
    EXPECT_EQ(d.substr(0, 16), "KELVA-SESSION 1\n");
    EXPECT_EQ(d.substr(16, 64), kelva_base::blake3_hex(kelva_base::as_bytes(payload)));
    EXPECT_EQ(d[80], '\n');
    EXPECT_EQ(d.substr(81), payload);
    auto back = doc::decode_session_document<Snapshot>(d);
    ASSERT_TRUE(back) << back.error().chained();
    EXPECT_EQ(*back, sample());
    // Encoding is deterministic.
    EXPECT_EQ(*doc::encode_session_document(*back), d);

    Snapshot empty;
    auto e = doc::encode_session_document(empty);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->substr(81), "{\"version\":1,\"world\":\"\",\"heights\":[],\"movie_unlocks\":null,\"clock\":null,\"actor_models\":{}}");
    EXPECT_EQ(*doc::decode_session_document<Snapshot>(*e), empty);
}

TEST(SessionDocument, EncodingRefusals) {
    Snapshot v2 = sample();
    v2.version = 2;
    EXPECT_EQ(doc::encode_session_document(v2).error().chained(), "session document snapshot version unsupported");

    // A float the reader would refuse is refused when writing, naming record and field.
    Snapshot nan = sample();
    nan.heights[1] = std::nanf("");
    EXPECT_EQ(doc::encode_session_document(nan).error().chained(),
              "encode session document payload: Snapshot field `heights` holds a non-finite float");
    Snapshot inf = sample();
    inf.clock->scale = INFINITY;
    EXPECT_EQ(doc::encode_session_document(inf).error().chained(),
              "encode session document payload: ClockRecord field `scale` holds a non-finite float");
}

TEST(SessionDocument, DecodingChecksInOrder) {
    const std::string good = *doc::encode_session_document(sample());
    const std::string payload = good.substr(81);
    std::string upper = good;
    for (std::size_t i = 16; i < 80; ++i) upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    std::string altered = good;
    altered.back() = ' ';
    std::string bad_lf = good;
    bad_lf[80] = ' ';
    std::string v2 = payload;
    v2.replace(v2.find("\"version\":1"), 11, "\"version\":2");

    struct Case {
        const char* name;
        std::string document;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", "", "session document format/version unsupported"},
        {"short header", "KELVA-SESSION", "session document format/version unsupported"},
        {"other version", "KELVA-SESSION 2\n" + good.substr(16), "session document format/version unsupported"},
        {"header with CR", "KELVA-SESSION 1\r" + good.substr(16), "session document format/version unsupported"},
        {"header only", "KELVA-SESSION 1\n", "session document integrity header truncated or malformed"},
        {"80 bytes", good.substr(0, 80), "session document integrity header truncated or malformed"},
        {"no line feed after digest", bad_lf, "session document integrity header truncated or malformed"},
        {"upper-case digest", upper, "session document payload integrity mismatch"},
        {"altered payload", altered, "session document payload integrity mismatch"},
        {"empty payload", with_payload(""), "decode session document payload: EOF while parsing a value at line 1 column 0"},
        {"trailing byte", with_payload(payload + "x"),
         "decode session document payload: trailing characters at line 1 column " + std::to_string(payload.size() + 1)},
        {"wrong field type", with_payload("{\"version\":\"1\"}"),
         "decode session document payload: invalid type: string \"1\", expected u32 at line 1 column 14"},
        {"missing field", with_payload("{\"version\":1}"), "decode session document payload: missing field `world` at line 1 column 12"},
        {"null float", with_payload("{\"version\":1,\"world\":\"\",\"heights\":[null],\"actor_models\":{}}"),
         "decode session document payload: invalid type: null, expected f32 at line 1 column 39"},
        {"snapshot version", with_payload(v2), "session document snapshot version unsupported"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_error(c.document), c.expected) << c.name;
    EXPECT_EQ(decode_error(with_payload(payload + " \r\n\t")), "ok");
}

TEST(SessionDocument, SizeCapIsCheckedFirst) {
    // A readable zero-filled mapping one byte over the cap, never touched.
    const std::size_t size = doc::kMaxDocumentBytes + 1;
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    std::string_view huge(static_cast<const char*>(p), size);
    EXPECT_EQ(decode_error(huge), "session document larger than 268435456 bytes");
    EXPECT_EQ(doc::frame_payload(huge.substr(0, size - 81)).error().chained(), "session document larger than 268435456 bytes");
    munmap(p, size);
}

TEST(SessionDocument, LogLinesAndDurations) {
    std::vector<std::string> lines;
    auto previous = kelva_engine::set_log_sink([&](const kelva_engine::LogRecord& r) {
        if (r.target == "kelva_session::document") lines.emplace_back(r.message);
    });
    auto d = doc::encode_session_document(sample());
    (void)doc::decode_session_document<Snapshot>(*d);
    (void)doc::decode_session_document<Snapshot>("broken");
    kelva_engine::set_log_sink(previous);
    ASSERT_EQ(lines.size(), 2u);  // failures log nothing
    std::string prefix = "session document: encoded " + std::to_string(d->size()) + " bytes in ";
    EXPECT_EQ(lines[0].substr(0, prefix.size()), prefix);
    EXPECT_EQ(lines[1].substr(0, 26), "session document: decoded ");

    using namespace std::chrono;
    EXPECT_EQ(doc::human_duration(microseconds(1500)), "1.5ms");
    EXPECT_EQ(doc::human_duration(microseconds(240)), "240\xC2\xB5s");
    EXPECT_EQ(doc::human_duration(seconds(3)), "3s");
    EXPECT_EQ(doc::human_duration(nanoseconds(999)), "999ns");
    EXPECT_EQ(doc::human_duration(nanoseconds(1000000001)), "1.000000001s");
    EXPECT_EQ(doc::human_duration(nanoseconds(0)), "0ns");
}
