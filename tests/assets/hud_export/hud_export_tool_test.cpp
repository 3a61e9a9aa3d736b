// labels: artwork assets tool
// The HUD export's files checked by outside tools: every picture by pngcheck,
// both documents by jq (members in declared order) and the texture indices by
// Python's base64 decoder.
#include <gtest/gtest.h>

#include "assets/hud_export/hud_export.hpp"
#include "fixtures/hud_install.hpp"
#include "fixtures/memory_output.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"

namespace {

using namespace kelva_fixtures;

const MemoryOutput& exported() {
    static const MemoryOutput out = [] {
        MemorySource source(hud_install_files({.extra_items = 2}));
        MemoryOutput o;
        EXPECT_TRUE(kelva_assets::hud_export::export_hud(source, o).ok());
        return o;
    }();
    return out;
}

void expect_jq(const std::string& filter, const std::string& document) {
    const auto r = run_command({"jq", "-e", filter}, document);
    EXPECT_EQ(r.status, 0) << filter << "\n" << r.err << r.out;
}

}  // namespace

TEST(HudExportTool, PngcheckAcceptsEveryPicture) {
    KELVA_REQUIRE_TOOL("pngcheck");
    TempDir dir;
    std::vector<std::string> argv = {"pngcheck", "-q"};
    for (const auto& [path, bytes] : exported().files)
        if (path.ends_with(".png")) {
            const auto file = dir / path.substr(4);
            write_file(file, bytes);
            argv.push_back(file.string());
        }
    ASSERT_EQ(argv.size(), 2u + 159u);
    const auto r = run_command(argv);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(HudExportTool, JqSeesMembersInDeclaredOrder) {
    KELVA_REQUIRE_TOOL("jq");
    const std::string& hud = exported().files.at("hud/overlay.hud");
    expect_jq(R"(keys_unsorted == ["labels","candle_mode","candle","candle_size","pickup","prompt","override_ticks","compass",
                   "compass_size","world_compass","powerup_slots","powerup_sizes","logbook","logbook_size","walk_mode",
                   "auto_defend","notices","inventory","start_items","items","selected","bindings","font","text_alpha",
                   "player_text_alpha","used_text_alpha","torch_time","inventory_screen","island_map"])",
              hud);
    expect_jq(R"([.inventory[] | keys_unsorted] | unique == [["weapon","count","total","player_max","hidden","flags",
                   "required_items","drop_add_items","add_items","remove_drop_items","item_type","use_script",
                   "script_instances","drop_use_items","hand_model","inventory_model","inventory_extents","description"]])",
              hud);
    expect_jq(R"([.items[] | keys_unsorted] | unique == [["id","bitmap","count","size","selected_size","name"]])", hud);
    expect_jq(R"((.island_map | keys_unsorted) == ["map","cross"] and (.bindings | length) == 15
                 and (.inventory | keys_unsorted) == ["1","2","3","10","11"] and (.world_compass | keys_unsorted) == ["2","10"])",
              hud);

    const std::string& examine = exported().files.at("hud/examine.models");
    expect_jq(R"(keys_unsorted == ["models","textures"] and (.models | keys_unsorted) == ["KEY"]
                 and (.models.KEY | keys_unsorted) == ["radius","vertices","faces"]
                 and ([.models.KEY.faces[] | keys_unsorted] | unique) == [["corners","texture","solid","normals","brightness"]]
                 and ([.models.KEY.faces[].corners[] | keys_unsorted] | unique) == [["vertex","uv"]]
                 and ([.textures[] | keys_unsorted] | unique) == [["width","height","indices"]])",
              examine);
}

TEST(HudExportTool, PythonDecodesIndicesToEveryPixel) {
    KELVA_REQUIRE_TOOL("python3");
    const std::string script =
        "import base64, json, sys\n"
        "doc = json.load(sys.stdin)\n"
        "assert doc['textures']\n"
        "for t in doc['textures']:\n"
        "    s = t['indices']\n"
        "    assert '=' not in s\n"
        "    raw = base64.b64decode(s + '=' * (-len(s) % 4), validate=True)\n"
        "    assert len(raw) == t['width'] * t['height'], (len(raw), t)\n"
        "print(len(doc['textures']))\n";
    const auto r = run_command({"python3", "-c", script}, exported().files.at("hud/examine.models"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2\n");
}
