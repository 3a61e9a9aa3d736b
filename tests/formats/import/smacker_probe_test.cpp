// labels: media
#include "formats/import/smacker_probe.hpp"

#include <gtest/gtest.h>

#include "fixtures/smacker_writer.hpp"

using namespace kelva_fixtures;
using olvex::import::smacker::probe_smacker_header;
using olvex::import::smacker::SmackerHeader;

namespace {
std::string outcome(const ByteVec& b) {
    auto r = probe_smacker_header(b);
    if (auto* text = std::get_if<std::string>(&r)) return *text;
    return "ok";
}
}  // namespace

TEST(SmackerProbe, Failures) {
    ByteVec short103 = write_smacker_header({});
    short103.pop_back();
    struct Case {
        const char* name;
        ByteVec bytes;
        const char* text;
    };
    const Case cases[] = {
        {"103 bytes", short103, "SMK: missing or invalid header"},
        {"SMK3", write_smacker_header({.signature = "SMK3"}), "SMK: missing or invalid header"},
        {"rate 0 before dimensions", write_smacker_header({.width = 0, .frame_rate = 0}), "SMK: invalid frame timing"},
        {"most negative rate", write_smacker_header({.frame_rate = INT32_MIN}), "SMK: invalid frame timing"},
        {"ms overflow", write_smacker_header({.frame_rate = 4294968}), "SMK: invalid frame timing"},
        {"width 4097", write_smacker_header({.width = 4097}), "SMK: invalid dimensions/frame count"},
        {"width 0", write_smacker_header({.width = 0}), "SMK: invalid dimensions/frame count"},
        {"height 0", write_smacker_header({.height = 0}), "SMK: invalid dimensions/frame count"},
        {"no frames", write_smacker_header({.frames = 0}), "SMK: invalid dimensions/frame count"},
        {"width 4096", write_smacker_header({.width = 4096, .height = 4096}), "ok"},
        {"SMK4", write_smacker_header({.signature = "SMK4"}), "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.bytes), c.text) << c.name;
}

TEST(SmackerProbe, Facts) {
    struct Case {
        SmackerHeaderFields layout;
        std::uint32_t period;
        bool double_height;
        bool audio;
    };
    SmackerHeaderFields seventh{.frame_rate = -6667};
    seventh.audio_rates[6] = 22050;
    SmackerHeaderFields flags_only{.flags = 0x101};
    flags_only.audio_rates[0] = 0xFF000000;
    const Case cases[] = {
        {{.frame_rate = 100}, 100000, false, false},
        {seventh, 66670, false, true},
        {{.flags = 4}, 100000, true, false},
        {{.flags = 2}, 100000, true, false},
        {flags_only, 100000, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto r = probe_smacker_header(write_smacker_header(cases[i].layout));
        ASSERT_TRUE(std::holds_alternative<SmackerHeader>(r)) << i;
        const auto& h = std::get<SmackerHeader>(r);
        EXPECT_EQ(h.frame_period_us, cases[i].period) << i;
        EXPECT_EQ(h.double_height, cases[i].double_height) << i;
        EXPECT_EQ(h.has_audio, cases[i].audio) << i;
        EXPECT_EQ(h.width, 320u);
        EXPECT_EQ(h.frame_count, 10u);
    }
}
