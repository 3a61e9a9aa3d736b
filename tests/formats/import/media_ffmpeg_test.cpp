// labels: media tool
// ffmpeg decodes our ANM, LBM and PCX fixtures to the same pixels our readers give.
#include <gtest/gtest.h>

#include "fixtures/anm_writer.hpp"
#include "fixtures/lbm_writer.hpp"
#include "fixtures/pcx_writer.hpp"
#include "fixtures/tools.hpp"
#include "formats/import/anm.hpp"
#include "formats/import/lbm.hpp"

using namespace kelva_fixtures;

namespace {

std::string ffmpeg_rgb(const std::filesystem::path& file) {
    auto r = run_command({"ffmpeg", "-v", "error", "-i", file.string(), "-fps_mode", "passthrough", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

std::string rgb_of(const ByteVec& indices, std::span<const std::uint8_t> palette) {
    std::string out;
    for (auto i : indices) out.append({char(palette[3 * i]), char(palette[3 * i + 1]), char(palette[3 * i + 2])});
    return out;
}

ByteVec varied(std::size_t n, unsigned seed) {
    ByteVec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(((i % 13) * seed + i / 17) % 256);
    return v;
}

ByteVec rgb_palette() {
    ByteVec p(768);
    for (std::size_t i = 0; i < 256; ++i) {
        p[3 * i] = std::uint8_t(i);
        p[3 * i + 1] = std::uint8_t((i * 5) & 0xFF);
        p[3 * i + 2] = std::uint8_t(255 - i);
    }
    return p;
}

}  // namespace

TEST(FfmpegAgrees, Lbm) {
    KELVA_REQUIRE_TOOL("ffmpeg");
    TempDir dir;
    for (std::uint8_t compression : {0, 1}) {
        const ByteVec pixels = varied(21 * 9, 7);
        const ByteVec bytes = write_lbm_image(21, 9, pixels, rgb_palette(), compression);
        auto ours = olvex::import::lbm::parse_lbm(bytes);
        ASSERT_TRUE(ours) << ours.error().display();
        write_file(dir / "pic.lbm", std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(ffmpeg_rgb(dir / "pic.lbm"), rgb_of(ours->pixels, ours->palette)) << int(compression);
    }
}

TEST(FfmpegAgrees, Pcx) {
    KELVA_REQUIRE_TOOL("ffmpeg");
    TempDir dir;
    for (std::uint8_t encoding : {0, 1}) {
        const ByteVec pixels = varied(17 * 11, 3);
        const ByteVec bytes = write_pcx_image(17, 11, pixels, rgb_palette(), encoding);
        auto ours = olvex::import::lbm::parse_pcx(bytes);
        ASSERT_TRUE(ours) << ours.error().display();
        write_file(dir / "pic.pcx", std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(ffmpeg_rgb(dir / "pic.pcx"), rgb_of(ours->pixels, ours->palette)) << int(encoding);
    }
}

TEST(FfmpegAgrees, Anm) {
    KELVA_REQUIRE_TOOL("ffmpeg");
    TempDir dir;
    ByteVec bgrx(1024);
    for (std::size_t i = 0; i < 256; ++i) {
        bgrx[4 * i] = std::uint8_t(255 - i);
        bgrx[4 * i + 1] = std::uint8_t((i * 5) & 0xFF);
        bgrx[4 * i + 2] = std::uint8_t(i);
    }
    std::vector<ByteVec> frames;
    ByteVec canvas = varied(32 * 20, 5);
    for (int f = 0; f < 6; ++f) {
        for (std::size_t i = std::size_t(f) * 37; i < canvas.size(); i += 11) canvas[i] = std::uint8_t(canvas[i] + 29);
        if (f == 3) std::fill(canvas.begin() + 100, canvas.begin() + 180, 77);  // a run
        frames.push_back(canvas);
    }
    const ByteVec bytes = write_anm(anm_from_frames(32, 20, frames, bgrx));
    auto ours = olvex::import::anm::parse_anm(bytes);
    ASSERT_TRUE(ours) << ours.error().display();
    std::string expected;
    for (const auto& f : ours->frames) expected += rgb_of(f.pixels, f.palette);
    write_file(dir / "anim.anm", std::string(bytes.begin(), bytes.end()));
    const std::string got = ffmpeg_rgb(dir / "anim.anm");
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}
