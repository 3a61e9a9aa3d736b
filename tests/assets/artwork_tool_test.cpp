// labels: artwork tool
#include <gtest/gtest.h>

#include <string>

#include "assets/console/console_artwork.hpp"
#include "assets/examine/examine_artwork.hpp"
#include "assets/hud/hud_records.hpp"
#include "assets/logbook/logbook.hpp"
#include "base/json_record.hpp"
#include "fixtures/tools.hpp"

namespace json = kelva_base::json;
using namespace kelva_assets;
using kelva_fixtures::run_command;

namespace {

examine::ExamineArtwork small_examine() {
    examine::ExamineArtwork art;
    auto& m = art.models["KEY"];
    m.radius = 1.0f;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    examine::ExamineFace f;
    for (std::uint64_t v : {0u, 1u, 2u}) f.corners.push_back({v, {0.5f, 0.5f}});
    f.normals.assign(3, {0, 0, 1});
    f.texture = json::Usize{1};
    m.faces.push_back(f);
    art.textures.push_back({1, 1, {{255}}});
    art.textures.push_back({3, 5, {std::vector<std::uint8_t>(15, 0xAB)}});
    art.textures.push_back({2, 2, {{0, 1, 2, 3}}});
    return art;
}

void expect_jq(const std::string& filter, const std::string& document) {
    const auto r = run_command({"jq", "-e", filter}, document);
    EXPECT_EQ(r.status, 0) << filter << "\n" << r.err << r.out;
}

}  // namespace

TEST(ArtworkDocumentsTool, MembersInDeclaredOrder) {
    KELVA_REQUIRE_TOOL("jq");
    expect_jq(R"(keys_unsorted == ["models","textures"] and (.models.KEY | keys_unsorted) == ["radius","vertices","faces"]
                 and (.models.KEY.faces[0] | keys_unsorted) == ["corners","texture","solid","normals","brightness"]
                 and (.textures[0] | keys_unsorted) == ["width","height","indices"])",
              json::to_compact(small_examine()));

    logbook::LogbookArtwork book;
    book.styles = logbook::reader_styles({1, 2}, {3, 4}, {5, 6});
    book.credits = logbook::parse_credits({});
    expect_jq(R"(keys_unsorted == ["paper","scroll","scroll_normals","scroll_brightness","textures","palette","fonts",
                                   "styles","credits","credits_exported"]
                 and (.styles[0] | keys_unsorted) == ["font","scale","alpha","page_palette"] and .styles[5] == null
                 and (.credits[0] | keys_unsorted) == ["x","continued","align","style","text"])",
              json::to_compact(book));

    console::ConsoleArtwork paper;
    paper.palettes[10].colors.resize(256);
    paper.palettes[2].colors.resize(256);
    expect_jq(R"(keys_unsorted == ["width","height","paper","font","palettes"] and (.palettes | keys_unsorted) == ["2","10"]
                 and (.palettes["2"] | keys_unsorted) == ["colors","gui"])",
              json::to_compact(paper));

    hud::HudAsset hud;
    hud.inventory[3].hand_model = std::string("TORCH");
    expect_jq(R"(keys_unsorted | length == 29 and .[0] == "labels" and .[28] == "island_map")", json::to_compact(hud));
    expect_jq(R"((.inventory["3"] | keys_unsorted | length) == 18 and .inventory["3"].hand_model.Model == "TORCH"
                 and .inventory["3"].inventory_model == "Absent")",
              json::to_compact(hud));
}

TEST(ArtworkDocumentsTool, PythonDecodesTextureIndices) {
    KELVA_REQUIRE_TOOL("python3");
    const std::string script =
        "import base64, json, sys\n"
        "doc = json.load(sys.stdin)\n"
        "for t in doc['textures']:\n"
        "    s = t['indices']\n"
        "    assert '=' not in s\n"
        "    raw = base64.b64decode(s + '=' * (-len(s) % 4), validate=True)\n"
        "    assert len(raw) == t['width'] * t['height'], (len(raw), t)\n"
        "    print(raw.hex())\n";
    const auto r = run_command({"python3", "-c", script}, json::to_compact(small_examine()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ff\nababababababababababababababab\n00010203\n");
}
