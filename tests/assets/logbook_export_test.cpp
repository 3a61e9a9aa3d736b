// labels: artwork assets
#include "assets/logbook/logbook_export.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/json_record.hpp"
#include "fixtures/artwork_install.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"

using namespace kelva_fixtures;
using namespace kelva_assets::logbook;

namespace {

MemorySource source_of(InstallFiles files) { return MemorySource(std::move(files)); }

InstallFiles with(InstallFiles files, const std::string& name, std::optional<std::string> bytes) {
    auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == name; });
    if (it != files.end()) files.erase(it);
    if (bytes) files.emplace_back(name, *bytes);
    return files;
}

}  // namespace

TEST(LogbookExport, WholeDocument) {
    auto src = source_of(artwork_install_files());
    MemoryOutput out;
    auto done = export_logbook(src, out);
    ASSERT_TRUE(done.ok()) << done.error().message() << " / " << done.error().chained();
    ASSERT_EQ(out.written, std::vector<std::string>{"logbook/reader.logbook"});
    auto art = kelva_base::json::read_document<LogbookArtwork>(out.files.at("logbook/reader.logbook"));
    ASSERT_TRUE(art.ok());
    EXPECT_TRUE(validate(*art).ok());
    EXPECT_EQ(art->paper.width, 640);
    // Bank 7 (2 images) is named first, then bank 302 (3 images).
    ASSERT_EQ(art->textures.size(), 5u);
    EXPECT_EQ(art->textures[0].width, 4);
    EXPECT_EQ(art->textures[2].width, 2);
    ASSERT_EQ(art->scroll.faces.size(), 3u);
    EXPECT_EQ(art->scroll.faces[0].texture, kelva_base::json::Usize{1});
    EXPECT_EQ(art->scroll.faces[1].texture, kelva_base::json::Usize{2});
    EXPECT_FALSE(art->scroll.faces[2].texture.has_value());
    // Flat colour 5 of SALTMERE.COL with alpha 255.
    EXPECT_EQ(art->scroll.faces[2].color, (std::array<std::uint8_t, 4>{5, 250, 9, 255}));
    // Corner steps add up: u 16 + 16, v 0 + 16, in sixteenths.
    EXPECT_EQ(art->scroll.faces[0].corners[1].uv, (std::array<float, 2>{2.0f, 1.0f}));
    // Brightness bytes 15, 63, 64 times four, cut to 8 bits.
    EXPECT_EQ(art->scroll_brightness, (std::vector<std::uint8_t>{60, 252, 0}));
    // Textures go through the paper palette: index 2 is 6-bit (6, 7, 8) times 4.
    const auto& t = art->textures[1];
    EXPECT_EQ(t.indices[0], 2);
    EXPECT_EQ((std::array<std::uint8_t, 4>{t.rgba[0], t.rgba[1], t.rgba[2], t.rgba[3]}),
              (std::array<std::uint8_t, 4>{24, 28, 32, 255}));
    ASSERT_TRUE(art->credits.has_value());
    EXPECT_EQ(art->credits->size(), 5u);
    EXPECT_EQ(art->fonts[4].start, 32);  // the low-resolution font, found through the backslash path
    ASSERT_TRUE(art->styles[0].has_value());
    EXPECT_EQ(art->styles[0]->scale, 200);

    // Same install, same bytes.
    MemoryOutput again;
    ASSERT_TRUE(export_logbook(src, again).ok());
    EXPECT_EQ(again.files, out.files);
}

TEST(LogbookExport, NoCreditsFileIsValid) {
    auto src = source_of(with(artwork_install_files(), "CREDITS.TXT", std::nullopt));
    auto art = build_logbook(src);
    ASSERT_TRUE(art.ok()) << art.error().message();
    EXPECT_FALSE(art->credits.has_value());
}

TEST(LogbookExport, FailuresWriteNothing) {
    struct Case {
        const char* what;
        InstallFiles files;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no paper", with(artwork_install_files(), "system/LOGPAPER.GXA", std::nullopt),
         "logbook: SYSTEM/LOGPAPER.GXA"},
        {"scroll named SCROL", with(artwork_install_files(), "fxart/MENU.ROB",
                                    [] { auto b = menu_rob("SCROL"); return std::string(b.begin(), b.end()); }()),
         "logbook: MENU.ROB lacks SCROLL.3D"},
        {"small paper", with(artwork_install_files(), "system/LOGPAPER.GXA",
                             [] { auto b = paper_gxa(64, 48, ByteVec(768, 1)); return std::string(b.begin(), b.end()); }()),
         "logbook: LOGPAPER.GXA must supply 640x480 RGBA paper"},
        {"missing bank", with(artwork_install_files(), "fxart/TEXQVB.302", std::nullopt), "logbook: fxart/TEXQVB.302"},
        {"no low font", with(artwork_install_files(), "SYSTEM.INI", std::string("[system]\nfonts=1\n[3dfx]\nfont_sel=1,2\n")),
         "logbook: SYSTEM.INI [system] gui_low_font missing"},
        {"style too large", with(artwork_install_files(), "SYSTEM.INI",
                                 std::string("[system]\ngui_low_font=fonts/LOWRES.FNT\n[3dfx]\nfont_sel=1,2\n"
                                             "font_norm=1,2\nfont_used=300,10\n")),
         "number too large to fit in target type"},
        {"style missing", with(artwork_install_files(), "SYSTEM.INI",
                               std::string("[system]\ngui_low_font=fonts/LOWRES.FNT\n[3dfx]\nfont_sel=1,2\n")),
         "logbook: SYSTEM.INI [3dfx] font_norm missing"},
        {"font missing", with(artwork_install_files(), "fonts/TAVSEL.FNT", std::nullopt), "logbook: fonts/TAVSEL.FNT"},
    };
    for (const auto& c : cases) {
        auto src = source_of(c.files);
        MemoryOutput out;
        auto r = export_logbook(src, out);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().message(), c.message) << c.what;
        EXPECT_TRUE(out.written.empty()) << c.what;
    }
}
