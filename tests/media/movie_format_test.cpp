// labels: media
#include "media/movie_format.hpp"

#include <gtest/gtest.h>

#include "media/smk_test_movies.hpp"

using kelva_media::MovieFormat;
using smk_test::Layout;

TEST(MovieFormat, CheckAgainstTheHeader) {
    auto decoder = [](std::uint32_t w, std::uint32_t h, std::uint32_t flags, std::int32_t rate) {
        Layout l;
        l.width = w;
        l.height = h;
        l.frames = 30;
        l.flags = flags;
        l.frame_rate = rate;
        return smk::Decoder::from_header(smk_test::header(l)).value();
    };
    struct Case {
        const char* name;
        smk::Decoder d;
        MovieFormat expected;
        const char* text;
    };
    const Case cases[] = {
        {"match", decoder(640, 240, 4, -6667), {30, 66670, 640, 240, true}, "ok"},
        {"interlaced counts as doubled", decoder(640, 240, 2, 66), {30, 66000, 640, 240, true}, "ok"},
        {"ring frame not counted", decoder(640, 240, 5, 66), {30, 66000, 640, 240, true}, "ok"},
        {"other height", decoder(640, 480, 0, 66), {30, 66000, 640, 240, false}, "unsupported movie viewport"},
        {"other width", decoder(320, 240, 4, 66), {30, 66000, 640, 240, true}, "unsupported movie viewport"},
        {"rows not doubled", decoder(640, 240, 0, 66), {30, 66000, 640, 240, true}, "unsupported movie viewport"},
        {"rows doubled", decoder(640, 240, 4, 66), {30, 66000, 640, 240, false}, "unsupported movie viewport"},
        {"frame count", decoder(640, 240, 4, 66), {31, 66000, 640, 240, true}, "movie format/header mismatch"},
        {"interval", decoder(640, 240, 4, -6667), {30, 66669, 640, 240, true}, "movie format/header mismatch"},
        {"viewport first", decoder(640, 480, 0, 66), {31, 1, 640, 240, false}, "unsupported movie viewport"},
    };
    for (const auto& c : cases) {
        auto r = c.expected.check(c.d);
        EXPECT_EQ(r ? std::string("ok") : r.error().chained(), c.text) << c.name;
    }
}
