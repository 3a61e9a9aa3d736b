// labels: artwork assets
#include "assets/console/paper_export.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/json_record.hpp"
#include "fixtures/fnt_writer.hpp"
#include "fixtures/gxa_writer.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/tools.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/wld_writer.hpp"

using namespace kelva_fixtures;
using kelva_assets::console::ConsoleArtwork;

namespace {

std::string text_of(const ByteVec& v) { return std::string(v.begin(), v.end()); }

std::string font_file() {
    FntFields f;
    f.first_char = 65;
    f.pixel_size = 6;
    f.glyphs = {fnt_block_glyph(2, 3, 1)};
    f.palette = ByteVec(768, 0);
    return text_of(write_fnt(f));
}

std::string paper_file() {
    return text_of(write_gxa_image("PAPER", ByteVec(768, 10), {gxa_packed_frame(2, 1, 0, {0, 1})}));
}

// Entry 7 is exactly the first interface colour, every other entry black.
std::string palette_file(std::uint8_t red_of_7) {
    return text_of(write_col([=](std::size_t i) {
        return i == 7 ? std::array<std::uint8_t, 3>{red_of_7, 248, 248} : std::array<std::uint8_t, 3>{0, 0, 0};
    }));
}

MemorySource install(std::string world_ini, std::string system_ini = "[system]\ngui_low_font=FONTS\\LOW.FNT\n") {
    MemorySource s;
    s.add("SYSTEM.INI", std::move(system_ini));
    s.add("fonts/low.fnt", font_file());
    s.add("system/paper.gxa", paper_file());
    s.add("WORLD.INI", std::move(world_ini));
    s.add("3dart/ISLAND.COL", palette_file(248));
    s.add("fxart/cave.col", palette_file(0));
    s.add("3dart/CAVE.COL", palette_file(248));
    return s;
}

}  // namespace

TEST(ConsolePaperExport, BuildsPaperFontAndWorldPalettes) {
    auto src = install(
        "world_map[4]=a\nworld_palette[4]=X:\\GAME\\3DART\\island.col\n"
        "world_map[2]=b\nworld_palette[2]=maps/CAVE.COL\n");
    MemoryOutput out;
    ASSERT_TRUE(kelva_assets::console::write_console_art(src, out).ok());
    ASSERT_EQ(out.written, std::vector<std::string>{"console/paper.console"});
    auto art = kelva_base::json::read_document<ConsoleArtwork>(out.files.at("console/paper.console"));
    ASSERT_TRUE(art.ok());
    EXPECT_EQ(art->width, 2);
    EXPECT_EQ(art->height, 1);
    EXPECT_EQ(art->paper.size(), 8u);
    EXPECT_EQ(art->font.start, 65);
    ASSERT_EQ(art->palettes.size(), 2u);
    EXPECT_EQ(art->palettes.at(4).gui[1], 7);
    // "fxart" is searched before "3dart".
    EXPECT_EQ(art->palettes.at(2).colors[7], (std::array<std::uint8_t, 3>{0, 248, 248}));
    EXPECT_EQ(art->palettes.at(4).colors.size(), 256u);

    // A second run writes the same bytes.
    MemoryOutput again;
    ASSERT_TRUE(kelva_assets::console::write_console_art(src, again).ok());
    EXPECT_EQ(again.files, out.files);
}

TEST(ConsolePaperExport, NoWorldsIsValid) {
    auto src = install("");
    auto art = kelva_assets::console::build_console_art(src);
    ASSERT_TRUE(art.ok());
    EXPECT_TRUE(art->palettes.empty());
}

TEST(ConsolePaperExport, FailuresWriteNothing) {
    struct Case {
        const char* what;
        std::string world_ini;
        std::string system_ini;
        std::string message;
    };
    const Case cases[] = {
        {"no font key", "", "[system]\nsystem_font=a\n", "SYSTEM.INI [system] gui_low_font missing"},
        {"missing palette", "world_map[9]=a\nworld_palette[9]=dir\\NOPE.COL\n",
         "[system]\ngui_low_font=fonts/low.fnt\n", "world 9: missing palette dir\\NOPE.COL"},
        {"palette climbing out", "world_map[3]=a\nworld_palette[3]=..\n", "[system]\ngui_low_font=fonts/low.fnt\n",
         "world 3: missing palette .."},
    };
    for (const auto& c : cases) {
        auto src = install(c.world_ini, c.system_ini);
        MemoryOutput out;
        auto result = kelva_assets::console::write_console_art(src, out);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().message(), c.message) << c.what;
        EXPECT_TRUE(out.written.empty()) << c.what;
    }
    // A font that does not parse names the value as SYSTEM.INI gives it.
    auto src = install("", "[system]\ngui_low_font=system\\paper.gxa\n");
    auto result = kelva_assets::console::build_console_art(src);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "console font system\\paper.gxa");
}

TEST(ConsolePaperExport, RerunOnDiskKeepsTheFile) {
    TempDir tmp;
    InstallBuilder b(tmp.path());
    b.file("TOLV.EXE").folder("maps");
    auto mem = install("world_map[1]=a\nworld_palette[1]=island.col\n");
    for (const auto& entry : mem.index()) {
        auto bytes = mem.read(entry.name);
        ASSERT_TRUE(bytes.ok());
        b.file(entry.name, std::string(bytes->begin(), bytes->end()));
    }
    const kelva_assets::install::GameInstall game{std::filesystem::canonical(b.root())};
    const auto cache = tmp / "cache";
    ASSERT_TRUE(kelva_assets::console::export_console_art(game, cache).ok());
    const auto doc = cache / "console" / "paper.console";
    ASSERT_TRUE(std::filesystem::exists(doc));
    set_mtime(doc, 1000);
    const auto before = std::filesystem::last_write_time(doc);
    ASSERT_TRUE(kelva_assets::console::export_console_art(game, cache).ok());
    EXPECT_EQ(std::filesystem::last_write_time(doc), before);

    // The cache may not lie inside the install.
    EXPECT_FALSE(kelva_assets::console::export_console_art(game, b.root() / "cache").ok());
    EXPECT_FALSE(std::filesystem::exists(b.root() / "cache"));
}
