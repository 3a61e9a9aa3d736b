// labels: artwork tool
#include <gtest/gtest.h>

#include "assets/startup/menu_export.hpp"
#include "fixtures/artwork_install.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"

using namespace kelva_fixtures;
using namespace kelva_assets::startup::menu_export;

TEST(MenuBookTool, DocumentMembersInDeclaredOrder) {
    KELVA_REQUIRE_TOOL("jq");
    MemorySource src(artwork_install_files());
    MemoryOutput out;
    ASSERT_TRUE(export_book(src, out).ok());
    const std::string filter =
        R"(keys_unsorted == ["version","clock","new_game","pages","models","textures","palette","fonts","confirmation",)"
        R"("checks","sliders","movies","key_names","waiting_message","defaults","repeat_seconds"])"
        R"( and (.pages | keys_unsorted) == ["0","1","2","3","4","5","6","7"])"
        R"( and (.defaults.values | keys_unsorted) == ["504","505","601","602","603"])"
        R"( and (.new_game | keys_unsorted) == ["world","marker","loading","font"])"
        R"( and (.pages["0"].entries[0] | keys_unsorted) == ["item","position","output_position","justify",)"
        R"("output_justify","slider","texture"])"
        R"( and (.models[0].faces[0] | keys_unsorted) == ["corners","texture","color"])"
        R"( and (.textures[0] | keys_unsorted) == ["width","height","indices","rgba"])";
    const auto r = run_command({"jq", "-e", filter}, out.files.at(std::string(kBookPath)));
    EXPECT_EQ(r.status, 0) << r.err << r.out;
}

TEST(MenuBookTool, FontToolsReadsTheMenuFont) {
    const auto py = fonttools_python();
    if (!py) GTEST_SKIP() << "outside checker 'fontTools' is not installed";
    MemorySource src(artwork_install_files());
    MemoryOutput out;
    ASSERT_TRUE(export_book(src, out).ok());
    TempDir dir;
    write_file(dir / "font.ttf", out.files.at(std::string(kFontPath)));
    const auto r = run_command({*py, "-c",
                                "import sys\nfrom fontTools.ttLib import TTFont\n"
                                "f = TTFont(sys.argv[1])\nprint(f['name'].getDebugName(1))\n",
                                (dir / "font.ttf").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Saltmere menu\n");
}
