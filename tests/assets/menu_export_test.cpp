// labels: artwork assets
#include "assets/startup/menu_export.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "assets/menu/book.hpp"
#include "base/json_record.hpp"
#include "fixtures/artwork_install.hpp"
#include "fixtures/gxa_writer.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"

using namespace kelva_fixtures;
using namespace kelva_assets::startup::menu_export;
namespace menu = kelva_assets::menu;
namespace mi = olvex::import::menu_ini;
namespace fs = std::filesystem;
using kelva_base::json::Usize;

namespace {

InstallFiles with(InstallFiles files, const std::string& name, std::optional<std::string> bytes) {
    auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == name; });
    if (it != files.end()) files.erase(it);
    if (bytes) files.emplace_back(name, *bytes);
    return files;
}

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string file_of(const InstallFiles& files, const std::string& name) {
    for (const auto& [path, bytes] : files)
        if (path == name) return bytes;
    ADD_FAILURE() << name;
    return {};
}

std::vector<std::string> menu_writes(const MemoryOutput& out) {
    std::vector<std::string> paths;
    for (const auto& p : out.written)
        if (p.starts_with("menu/")) paths.push_back(p);
    return paths;
}

menu::MenuAsset read_book(const MemoryOutput& out) {
    auto book = kelva_base::json::read_document<menu::MenuAsset>(out.files.at(std::string(kBookPath)));
    EXPECT_TRUE(book.ok()) << book.error().message();
    return book.ok() ? *book : menu::MenuAsset{};
}

mi::MenuEntry entry(std::string text, std::int32_t action, bool selectable = true, bool grayed = false,
                    bool is_default = false) {
    mi::MenuEntry e;
    e.text = std::move(text);
    e.action = action;
    e.selectable = selectable;
    e.grayed = grayed;
    e.is_default = is_default;
    return e;
}

mi::MenuPage page_of(std::vector<mi::MenuEntry> entries) {
    mi::MenuPage p;
    p.entries = std::move(entries);
    p.texture_slots[0] = mi::MenuTextureSlot{1, 0};
    return p;
}

const TextureIndex kIndex = {{{1, 0}, 4}, {{1, 1}, 5}, {{7, 2}, 9}};

}  // namespace

TEST(MenuBookExport, WholeBookFromTheInstall) {
    MemorySource src(artwork_install_files());
    MemoryOutput out;
    auto done = export_book(src, out);
    ASSERT_TRUE(done.ok()) << done.error().chained();
    // The sound bank first; the fingerprint after both documents.
    EXPECT_EQ(out.written.front(), "sounds/000.wav");
    EXPECT_EQ(menu_writes(out), (std::vector<std::string>{"menu/font.ttf", "menu/book.menu", "menu/source.txt"}));

    const menu::MenuAsset book = read_book(out);
    EXPECT_TRUE(menu::validate_menu(book).ok());
    EXPECT_EQ(book.version, 17u);
    EXPECT_EQ(book.clock.normal_frame_rate, 12u);  // 0 in SYSTEM.INI
    EXPECT_EQ(book.clock.min_frame_rate, 8u);
    EXPECT_EQ(book.new_game.world, 1u);
    EXPECT_EQ(book.new_game.marker, 4u);
    ASSERT_EQ(book.new_game.loading.size(), 1u);
    EXPECT_EQ(book.new_game.loading[0].width, 640);
    EXPECT_EQ(book.repeat_seconds, 5.0f);  // 91 ticks
    EXPECT_EQ(book.defaults.values,
              (std::map<std::int32_t, std::int32_t>{{504, 1}, {505, 0}, {601, 10}, {602, 19}, {603, 0}}));
    EXPECT_EQ(book.defaults.bindings[0], 72);
    EXPECT_EQ(book.confirmation.styles, (std::array<std::array<std::uint8_t, 2>, 2>{{{180, 128}, {200, 255}}}));
    ASSERT_EQ(book.key_names.size(), 140u);
    EXPECT_EQ(book.key_names[1], "Esc");
    EXPECT_EQ(book.key_names[5], "ABCDEFGHIJKLMNO");
    EXPECT_EQ(book.waiting_message, "PRESS A KEY");
    EXPECT_EQ(book.fonts[1].glyphs[0].pixels[0], 6);  // FONTSEL, second in the list

    // Banks 1 (eight images) and 7 (two): the scroll's bank 302 is not a book texture.
    ASSERT_EQ(book.textures.size(), 10u);
    EXPECT_EQ(book.pages.at(4).surfaces, std::vector<Usize>{Usize{4}});
    // Page 5 loses 502, keeps 504 and starts its selection there.
    const auto& page5 = book.pages.at(5);
    ASSERT_EQ(page5.entries.size(), 3u);
    EXPECT_EQ(page5.entries[2].item.action, 504);
    EXPECT_EQ(page5.selected, Usize{2});
    EXPECT_EQ(book.pages.at(0).selected, Usize{1});

    ASSERT_EQ(book.models.size(), 5u);
    EXPECT_EQ(book.models[2].frames.size(), 1u);
    EXPECT_EQ(book.models[2].position, (std::array<float, 3>{150.0f, -72.0f, 550.0f}));
    EXPECT_EQ(book.models[0].frames.size(), 9u);
    const auto& face = book.models[0].faces[0];
    EXPECT_EQ(face.texture, Usize{3});  // bank 1 image 3
    EXPECT_EQ(face.color, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(face.corners[2].uv, (std::array<float, 2>{-0.5f, 1.5f}));
    EXPECT_EQ(book.models[0].faces[1].texture, Usize{8});  // bank 7 image 0, after bank 1
    // Flat colour 0 of SALTMERE.COL, opaque.
    EXPECT_EQ(book.models[0].faces[2].color, (std::array<std::uint8_t, 4>{0, 255, 9, 255}));
    EXPECT_FALSE(book.models[0].faces[2].texture.has_value());
    // Movie frames are opaque even where the picture is clear.
    for (std::size_t p = 3; p < book.movies[0].rgba.size(); p += 4) EXPECT_EQ(book.movies[0].rgba[p], 255) << p;
    EXPECT_EQ(book.checks[0].rgba[3], 0);

    // Write then read gives the same bytes.
    EXPECT_EQ(kelva_base::json::to_compact(book), out.files.at(std::string(kBookPath)));
}

TEST(MenuBookExport, InstallsInAnotherOrderGiveTheSameFiles) {
    auto files = artwork_install_files();
    MemoryOutput first, second;
    MemorySource forward(files);
    ASSERT_TRUE(export_book(forward, first).ok());
    std::reverse(files.begin(), files.end());
    MemorySource backward(files);
    ASSERT_TRUE(export_book(backward, second).ok());
    EXPECT_EQ(first.files, second.files);
}

TEST(MenuBookExport, SkipsWhileTheFingerprintAndDocumentsStand) {
    MemorySource src(artwork_install_files());
    MemoryOutput out;
    ASSERT_TRUE(export_book(src, out).ok());
    const auto stamp = out.files.at("menu/source.txt");

    out.written.clear();
    ASSERT_TRUE(export_book(src, out).ok());
    EXPECT_TRUE(menu_writes(out).empty());

    const std::vector<std::string> all = {"menu/font.ttf", "menu/book.menu", "menu/source.txt"};
    out.files.erase("menu/font.ttf");
    out.written.clear();
    ASSERT_TRUE(export_book(src, out).ok());
    EXPECT_EQ(menu_writes(out), all);

    // A stored fingerprint with a trailing line break is not a match.
    out.files["menu/source.txt"] = stamp + "\n";
    out.written.clear();
    ASSERT_TRUE(export_book(src, out).ok());
    EXPECT_EQ(menu_writes(out), all);
    EXPECT_EQ(out.files.at("menu/source.txt"), stamp);

    // Any changed input reruns.
    MemorySource changed(with(artwork_install_files(), "fonts/FONTSELS.FNT", file_of(artwork_install_files(), "fonts/TAVSEL.FNT")));
    out.written.clear();
    ASSERT_TRUE(export_book(changed, out).ok());
    EXPECT_EQ(menu_writes(out), all);
    EXPECT_NE(out.files.at("menu/source.txt"), stamp);
}

TEST(MenuBookExport, ReadsEverythingBeforeTheSkipAndWritesNothingOnFailure) {
    const InstallFiles base = artwork_install_files();
    // An up-to-date cache does not hide a broken install.
    MemoryOutput current;
    {
        MemorySource src(base);
        ASSERT_TRUE(export_book(src, current).ok());
    }
    struct Case {
        const char* what;
        InstallFiles files;
        std::string message;
        bool after_skip_test = false;  // the stale fingerprint is gone by then
    };
    const std::string world = file_of(base, "WORLD.INI");
    const std::string system = file_of(base, "SYSTEM.INI");
    const std::string menu_ini = file_of(base, "MENU.INI");
    const auto text = [](const ByteVec& b) { return std::string(b.begin(), b.end()); };
    const std::vector<Case> cases = {
        {"no sound bank", with(base, "sound/MAIN.SFX", std::nullopt), "menu: preparing sound cues"},
        {"no MENU.INI", with(base, "MENU.INI", std::nullopt), "menu: MENU.INI"},
        {"start world unlisted", with(base, "WORLD.INI", replaced(world, "start_world=1", "start_world=9")),
         "menu: WORLD.INI start_world 9 has no map/palette entry"},
        {"no artwork named", with(base, "WORLD.INI", replaced(world, "world_flash_filename[1]", "world_flash_filename[2]")),
         "menu: WORLD.INI new-game transition artwork is missing"},
        {"artwork leaves its folder", with(base, "WORLD.INI", replaced(world, "=FLASH.GXA", "=..\\FLASH.GXA")),
         "menu: ..\\FLASH.GXA"},
        {"artwork undecodable", with(base, "FLASH.GXA", std::string("GXA?")), "menu: transition artwork FLASH.GXA"},
        {"artwork too small", with(base, "FLASH.GXA", file_of(base, "system/MINIMENU.GXA")),
         "menu: transition artwork FLASH.GXA: expected 640x480 frames"},
        {"MENU.INI not UTF-8", with(base, "MENU.INI", menu_ini + "\xc3"), "menu: MENU.INI is not UTF-8"},
        {"KEYS.INI not UTF-8", with(base, "KEYS.INI", file_of(base, "KEYS.INI") + "\xff"), "menu: KEYS.INI is not UTF-8"},
        {"clock settings", with(base, "SYSTEM.INI", replaced(system, "min_frame_rate=8", "min_frame_rate=40")),
         "menu: SYSTEM.INI clock settings"},
        {"no MENU.ROB", with(base, "fxart/MENU.ROB", std::nullopt), "menu: fxart/MENU.ROB"},
        {"model missing", with(base, "fxart/MENU.ROB", text(menu_rob("SCROLL", "MB_PG02"))),
         "menu: MENU.ROB model MB_PG02 missing"},
        {"model bank missing", with(base, "fxart/TEXQVB.007", std::nullopt), "menu: fxart/TEXQVB.007"},
        {"slot image missing", with(base, "MENU.INI", replaced(menu_ini, "texture_index[0]=4", "texture_index[0]=9")),
         "menu: page 4: missing TEXQVB.1 image 9", true},
        {"key name missing", with(base, "KEYS.INI", replaced(file_of(base, "KEYS.INI"), "key[7]=Key 7", "")),
         "menu: KEYS.INI [defined] key[7] missing", true},
        {"style out of range", with(base, "SYSTEM.INI", replaced(system, "font_norm=180,128", "font_norm=256,0")),
         "menu: font_norm colour factor outside 0..255", true},
        {"one check frame", with(base, "system/MM_CHECK.GXA", file_of(base, "system/MM_SLIDE.GXA")),
         "menu: missing widget frames", true},
        // The picture reader already refuses a file without frames.
        {"no confirmation frame",
         with(base, "system/MINIMENU.GXA",
              text(write_gxa({{"BMHD", gxa_bmhd("MINI", 0)}, {"BPAL", gxa_palette(ByteVec(768, 0))}}))),
         "menu: widget GXA", true},
    };
    for (const auto& c : cases) {
        MemorySource src(c.files);
        MemoryOutput out = current;
        out.written.clear();
        auto r = export_book(src, out);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().message(), c.message) << c.what << ": " << r.error().chained();
        EXPECT_TRUE(menu_writes(out).empty()) << c.what;
        EXPECT_EQ(out.exists("menu/source.txt"), !c.after_skip_test) << c.what;
        EXPECT_TRUE(out.exists(std::string(kBookPath))) << c.what << ": the last good book stays";
    }
}

TEST(MenuBookExport, OnDiskRerunKeepsFilesAndTimes) {
    TempDir dir;
    const fs::path install = dir / "game";
    const fs::path cache = dir / "cache";
    for (const auto& [path, bytes] : artwork_install_files()) write_file(install / path, bytes);
    auto first = kelva_assets::startup::export_menu(install, cache);
    ASSERT_TRUE(first.ok()) << first.error().chained();
    const fs::path book = cache / "menu" / "book.menu";
    const fs::path font = cache / "menu" / "font.ttf";
    const auto book_time = fs::last_write_time(book);
    const auto font_time = fs::last_write_time(font);
    const auto sounds_time = fs::last_write_time(cache / "sounds" / "bank.sounds");

    ASSERT_TRUE(kelva_assets::startup::export_menu(install, cache).ok());
    EXPECT_EQ(fs::last_write_time(book), book_time);
    EXPECT_EQ(fs::last_write_time(font), font_time);
    EXPECT_EQ(fs::last_write_time(cache / "sounds" / "bank.sounds"), sounds_time);

    fs::remove(font);
    ASSERT_TRUE(kelva_assets::startup::export_menu(install, cache).ok());
    EXPECT_TRUE(fs::is_regular_file(font));
    EXPECT_EQ(fs::last_write_time(book), book_time) << "unchanged bytes are not rewritten";
}

TEST(MenuBookPages, VisibilityAndImplementedActions) {
    struct Case {
        std::uint32_t page;
        std::int32_t action;
        bool force_movies;
        bool visible;
        bool implemented;
    };
    const Case cases[] = {
        {3, 303, false, false, true}, {3, 303, true, true, true},    {3, 302, false, false, true},
        {3, 305, false, false, true}, {3, 301, false, true, true},   {3, 306, false, true, false},
        {2, 303, false, true, true},  {0, 709, false, true, false},  {0, 710, false, true, true},
        {0, 724, false, true, true},  {0, 725, false, true, false},  {0, -2, false, true, true},
        {0, -3, false, true, false},  {0, 0, false, true, false},    {0, 1, false, true, false},
        {0, 4, false, true, true},    {0, 5, false, true, false},    {0, 10, false, true, true},
        {0, 299, false, true, false}, {0, 400, false, true, true},   {0, 404, false, true, false},
        {0, 407, false, true, true},  {0, 408, false, true, false},  {0, 500, false, true, true},
        {0, 506, false, true, false}, {0, 600, false, true, true},   {0, 604, false, true, false},
        {0, 700, false, true, true},  {0, 701, false, true, false},
    };
    for (const auto& c : cases) {
        auto page = build_page(c.page, page_of({entry("Go", c.action)}), c.force_movies, kIndex);
        ASSERT_TRUE(page.ok()) << c.action;
        EXPECT_EQ(page->entries[0].item.visible, c.visible) << "page " << c.page << " action " << c.action;
        EXPECT_EQ(page->entries[0].item.implemented, c.implemented) << "action " << c.action;
    }
}

TEST(MenuBookPages, SelectionWalk) {
    struct Case {
        const char* what;
        std::uint32_t page;
        std::vector<mi::MenuEntry> entries;
        std::optional<Usize> selected;
    };
    const std::vector<Case> cases = {
        {"no default: first qualifying", 0, {entry("Title", 0, false), entry("A", 1)}, Usize{1}},
        {"default taken", 0, {entry("A", 1), entry("B", 1, true, false, true)}, Usize{1}},
        {"grayed default: the next after it", 0,
         {entry("A", 1), entry("B", 1, true, true, true), entry("", 1), entry("D", 1)}, Usize{3}},
        {"wraps to entry 0", 0, {entry("A", 1), entry("B", 1), entry("C", 1, true, true, true)}, Usize{0}},
        {"nothing qualifies", 0, {entry("A", 1, false), entry("", 1), entry("C", 1, true, true)}, std::nullopt},
        {"hidden movie entry skipped", 3, {entry("Movie", 303, true, false, true), entry("Back", -1)}, Usize{1}},
        {"page 5 starts at 504", 5, {entry("A", 1, true, false, true), entry("B", 1), entry("Speech", 504)}, Usize{2}},
        {"page 5 without 504 starts at 0", 5, {entry("A", 1), entry("B", 1, true, false, true)}, Usize{0}},
    };
    for (const auto& c : cases) {
        auto page = build_page(c.page, page_of(c.entries), false, kIndex);
        ASSERT_TRUE(page.ok()) << c.what;
        EXPECT_EQ(page->selected, c.selected) << c.what;
    }
}

TEST(MenuBookPages, TextureSlots) {
    PageSlots slots;
    slots[1] = mi::MenuTextureSlot{7, 2};
    auto surfaces = page_surfaces(6, slots, kIndex);
    ASSERT_TRUE(surfaces.ok());
    EXPECT_EQ(*surfaces, std::vector<Usize>{Usize{9}});
    EXPECT_EQ(*entry_texture(6, slots, kIndex, 1), 9u);

    auto undefined = entry_texture(6, slots, kIndex, 0);
    ASSERT_FALSE(undefined.ok());
    EXPECT_EQ(undefined.error().message(), "menu: undefined page texture slot");

    slots[0] = mi::MenuTextureSlot{1, 12};
    auto missing = page_surfaces(6, slots, kIndex);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "menu: page 6: missing TEXQVB.1 image 12");

    EXPECT_TRUE(page_surfaces(6, PageSlots{}, kIndex)->empty());
}

TEST(MenuBookPages, GoldenCompactText) {
    auto p = page_of({entry("New", 2, true, false, true), entry("Off", 709, false, true)});
    p.entries[0].text_x = 320;
    p.entries[0].justify = 1;
    p.entries[1].slider_min = -5;
    p.entries[1].slider_max = 20;
    p.entries[1].output_x = 400;
    p.entries[1].output_justify = 2;
    p.texture_slots[1] = mi::MenuTextureSlot{7, 2};
    p.entries[1].texture = 1;
    auto page = build_page(2, p, false, kIndex);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(kelva_base::json::to_compact(*page),
              R"({"entries":[{"item":{"text":"New","action":2,"selectable":true,"grayed":false,"implemented":true,)"
              R"("visible":true},"position":[320,0],"output_position":[0,0],"justify":1,"output_justify":0,)"
              R"("slider":[0,0],"texture":4},{"item":{"text":"Off","action":709,"selectable":false,"grayed":true,)"
              R"("implemented":false,"visible":true},"position":[0,0],"output_position":[400,0],"justify":0,)"
              R"("output_justify":2,"slider":[-5,20],"texture":9}],"selected":0,"surfaces":[4,9]})");
}
