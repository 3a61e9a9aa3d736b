// labels: scriptrec tool
// Our compact text must be exactly what Python's json module writes for the same
// document in its own order, and the value tree's text what it writes with sorted keys.
#include <gtest/gtest.h>

#include <string>

#include "assets/script/combat.hpp"
#include "assets/script/program_records.hpp"
#include "fixtures/script_records.hpp"
#include "fixtures/tools.hpp"

namespace json = kelva_base::json;
namespace script = kelva_assets::script;

namespace {

constexpr const char* kCheck = R"(
import collections, json, sys
lines = sys.stdin.buffer.read().decode("utf-8").split("\n")
bad = 0
for i in range(0, len(lines) - 1, 2):
    compact, tree = lines[i], lines[i + 1]
    doc = json.loads(compact, object_pairs_hook=collections.OrderedDict)
    if json.dumps(doc, separators=(",", ":"), ensure_ascii=False) != compact:
        bad += 1; print("compact differs:", i // 2)
    if json.dumps(doc, separators=(",", ":"), ensure_ascii=False, sort_keys=True) != tree:
        bad += 1; print("tree differs:", i // 2)
print("checked", (len(lines) - 1) // 2, "bad", bad)
)";

}  // namespace

TEST(ScriptRecordTextPython, CompactAndTreeTextsMatchPython) {
    KELVA_REQUIRE_TOOL("python3");
    kelva_fixtures::ScriptRecordMaker maker(4242);
    std::string input;
    auto add = [&](const std::string& compact, const json::Value& tree) {
        input += compact;
        input += '\n';
        input += json::to_sorted(tree);
        input += '\n';
    };
    for (int i = 0; i < 30; ++i) {
        const auto p = maker.program(static_cast<std::size_t>(20 + i * 3));
        add(script::program_text(p), script::program_value(p));
        const auto d = maker.definition();
        add(json::to_compact(d), json::to_value(d));
    }
    kelva_assets::script::combat::Motion m;
    m.arc = -3;
    add(json::to_compact(m), json::to_value(m));
    auto run = kelva_fixtures::run_command({"python3", "-c", kCheck}, input);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "checked 61 bad 0\n");
}
