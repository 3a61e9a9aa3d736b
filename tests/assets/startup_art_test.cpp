// labels: startupart assets
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <png.h>

#include "assets/startup/startup_art.hpp"
#include "fixtures/startup_art.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "formats/import/gxa.hpp"

using namespace kelva_assets::startup;
using namespace startup_fixture;
using kelva_fixtures::MemoryOutput;
using kelva_fixtures::MemorySource;

namespace {

struct Decoded {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0, height = 0;
    std::array<std::uint8_t, 4> at(std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = (std::size_t{y} * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

Decoded decode(const MemoryOutput& out, const std::string& path) {
    Decoded d;
    const auto it = out.files.find(path);
    EXPECT_NE(it, out.files.end()) << path;
    if (it == out.files.end()) return d;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, it->second.data(), it->second.size())) return d;
    img.format = PNG_FORMAT_RGBA;
    d.rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, d.rgba.data(), 0, nullptr)) return {};
    d.width = img.width, d.height = img.height;
    return d;
}

// One full export shared by the tests that only look at its pictures.
const MemoryOutput& exported() {
    static const MemoryOutput out = [] {
        MemorySource source(startup_files(true));
        MemoryOutput o;
        const auto done = export_startup_art(source, o);
        EXPECT_TRUE(done.ok()) << done.error().chained();
        return o;
    }();
    return out;
}

TEST(StartupArt, WritesEveryPictureAndTheFingerprintLast) {
    const MemoryOutput& out = exported();
    ASSERT_EQ(out.written.size(), 150u + 74u + 4u + 1u);
    EXPECT_EQ(out.written.front(), "startup/splash-00.png");
    EXPECT_EQ(out.written[99], "startup/splash-99.png");
    EXPECT_EQ(out.written[100], "startup/splash-100.png");
    EXPECT_EQ(out.written[150], "startup/splash-dos-00.png");
    EXPECT_EQ(out.written[223], "startup/splash-dos-73.png");
    EXPECT_EQ(out.written[224], "startup/title.png");
    EXPECT_EQ(out.written.back(), "startup/source.txt");
    const std::string& digits = out.files.at("startup/source.txt");
    EXPECT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
    for (const auto& [path, bytes] : out.files)
        if (path.ends_with(".png")) {
            const Decoded d = decode(out, path);
            EXPECT_EQ(d.width, 640u) << path;
            EXPECT_EQ(d.height, 480u) << path;
        }
}

TEST(StartupArt, BlackLeadInAndFadeOutSeries) {
    const MemoryOutput& out = exported();
    EXPECT_EQ(decode(out, "startup/splash-00.png").at(320, 240), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    struct Step {
        int frame;
        std::uint8_t level;
    };
    // Buffers A and B alternate and darken cumulatively from the white hold picture.
    const Step steps[] = {{90, 255}, {91, 255}, {92, 254}, {93, 252}, {94, 249}, {95, 246}, {100, 216},
                          {110, 126}, {120, 50},  {130, 12},  {140, 1},   {141, 0},   {149, 0}};
    for (const Step& s : steps) {
        const auto px = decode(out, fmt::format("startup/splash-{:02}.png", s.frame)).at(320, 240);
        EXPECT_EQ(px, (std::array<std::uint8_t, 4>{s.level, s.level, s.level, 255})) << s.frame;
    }
    EXPECT_EQ(splash_brightness(24), 0.0f);
    EXPECT_EQ(splash_brightness(25), 0.125f);
    EXPECT_EQ(splash_brightness(31), 0.875f);
    EXPECT_EQ(splash_brightness(32), 1.0f);
    EXPECT_EQ(splash_brightness(89), 1.0f);
}

TEST(StartupArt, TitleTextsInPaletteColours) {
    const MemoryOutput& out = exported();
    const std::string title_bytes = title_gxa();
    auto gxa = olvex::import::gxa::parse_gxa(kelva_fixtures::ByteVec(title_bytes.begin(), title_bytes.end()));
    ASSERT_TRUE(gxa.ok());
    const auto& palette = gxa->frames[0].palette;
    // Entries 7 (grey 32) and 9 (red 50) are the nearest; each channel is scaled by entry 161's.
    const auto tint = [&](std::size_t i) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(palette[i * 3] * palette[483] / 255),
                                           static_cast<std::uint8_t>(palette[i * 3 + 1] * palette[484] / 255),
                                           static_cast<std::uint8_t>(palette[i * 3 + 2] * palette[485] / 255), 255};
    };
    const auto grey = tint(7);
    const auto red = tint(9);
    const std::array<std::uint8_t, 4> paper{palette[9], palette[10], palette[11], 255};
    const auto title = decode(out, "startup/title.png");
    const auto sound = decode(out, "startup/title-sound.png");
    EXPECT_EQ(title.at(5, 5), paper);
    // The version starts at x = 10; the status ends near x = 630 and nothing red lies right of it.
    bool version_drawn = false, status_drawn = false, past_edge = false;
    for (std::uint32_t y = 440; y < 480; ++y) {
        version_drawn |= title.at(10, y) == grey;
        for (std::uint32_t x = 610; x < 630; ++x) status_drawn |= title.at(x, y) == red;
        for (std::uint32_t x = 630; x < 640; ++x) past_edge |= title.at(x, y) == red;
    }
    EXPECT_FALSE(past_edge);
    EXPECT_TRUE(version_drawn);
    EXPECT_TRUE(status_drawn);
    EXPECT_NE(title.rgba, sound.rgba);  // different status texts
    EXPECT_EQ(tinted_palette_colour(std::span<const std::uint8_t, 768>(palette.data(), 768), 9),
              std::uint32_t{red[0]} | red[1] << 8 | red[2] << 16);
}

TEST(StartupArt, SkipsOnlyWhenFingerprintAndPicturesHold) {
    struct Case {
        const char* what;
        void (*change)(MemorySource&, MemoryOutput&);
        bool regenerates;
    };
    const Case cases[] = {
        {"unchanged", [](MemorySource&, MemoryOutput&) {}, false},
        {"fingerprint with a line end", [](MemorySource&, MemoryOutput& o) { o.files["startup/source.txt"] += "\n"; },
         true},
        {"other digits", [](MemorySource&, MemoryOutput& o) { o.files["startup/source.txt"] = "12"; }, true},
        {"missing picture", [](MemorySource&, MemoryOutput& o) { o.files.erase("startup/splash-dos-40.png"); }, true},
        {"missing title", [](MemorySource&, MemoryOutput& o) { o.files.erase("startup/title-menu.png"); }, true},
        {"overlay removed",
         [](MemorySource& s, MemoryOutput&) {
             s = MemorySource(startup_files(false));
         },
         true},
        {"SYSTEM.INI changed, same font bytes",
         [](MemorySource& s, MemoryOutput&) {
             auto files = startup_files(true);
             files[2].second = "[other]\ngui_low_font=x\n[SYSTEM]\n  GUI_LOW_FONT = fonts\\LOW.FNT \r\n";
             s = MemorySource(files);
         },
         false},
    };
    for (const Case& c : cases) {
        MemorySource source(startup_files(true));
        MemoryOutput out = exported();
        out.written.clear();
        c.change(source, out);
        const auto done = export_startup_art(source, out);
        ASSERT_TRUE(done.ok()) << c.what << ": " << done.error().chained();
        EXPECT_EQ(!out.written.empty(), c.regenerates) << c.what;
        if (c.regenerates) {
            EXPECT_EQ(out.written.back(), "startup/source.txt") << c.what;
        }
    }
}

TEST(StartupArt, FontSettingLookup) {
    struct Case {
        const char* ini;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"[system]\ngui_low_font=a.fnt\n", "a.fnt"},
        {"[System]\r\n GUI_LOW_FONT = fonts/x.fnt \r\n", "fonts/x.fnt"},
        {"gui_low_font=before.fnt\n[video]\ngui_low_font=v.fnt\n", std::nullopt},
        {"[system]\ngui_low_font\n", std::nullopt},
        {"[system]\ngui_low_font=one\n[misc]\n[system]\ngui_low_font=two\n", "two"},
        {"[system]\ngui_low_font=\n", ""},
        {"[ system ]\ngui_low_font=spaced\n", std::nullopt},  // the name inside brackets is not trimmed
    };
    for (const Case& c : cases) EXPECT_EQ(gui_low_font(c.ini), c.found) << c.ini;
}

TEST(StartupArt, FailuresInInputOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string message;
    };
    auto without = [](std::size_t i) {
        auto f = startup_files(false);
        f.erase(f.begin() + static_cast<std::ptrdiff_t>(i));
        return f;
    };
    auto with = [](std::size_t i, std::string bytes) {
        auto f = startup_files(false);
        f[i].second = std::move(bytes);
        return f;
    };
    const Case cases[] = {
        {"no library", without(0), "startup: installed 3DfxSpl2.dll is missing"},
        {"no title", without(1), "missing original file system/STARTUP2.GXA"},
        {"SYSTEM.INI not UTF-8", with(2, "[system]\ngui_low_font=\xff\n"), "startup: SYSTEM.INI is not UTF-8"},
        {"no font setting", with(2, "[system]\n"), "startup: SYSTEM.INI [system] gui_low_font is missing"},
        {"font file absent", with(2, "[system]\ngui_low_font=fonts/NONE.FNT\n"),
         "missing original file fonts/NONE.FNT"},
        {"two title frames", with(1, title_gxa(640, 480, 2)), "startup: system/STARTUP2.GXA: expected one title frame"},
        {"small title", with(1, title_gxa(320, 200)), "startup: system/STARTUP2.GXA: unsupported title dimensions"},
    };
    for (const Case& c : cases) {
        MemorySource source(c.files);
        MemoryOutput out;
        const auto done = export_startup_art(source, out);
        ASSERT_FALSE(done.ok()) << c.what;
        EXPECT_EQ(done.error().message(), c.message) << c.what;
        EXPECT_TRUE(out.written.empty()) << c.what;
    }
}

}  // namespace
