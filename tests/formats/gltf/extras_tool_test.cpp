// labels: gltf readers tool
// The float-free extras records, written compact, are exactly python's compact
// json.dumps of their parse.
#include <gtest/gtest.h>

#include "fixtures/tools.hpp"
#include "formats/gltf/extras_json.hpp"

namespace {

namespace x = olvex::gltf::extras;
namespace fx = kelva_fixtures;

void expect_python_agrees(const std::string& ours) {
    const auto r = fx::python_compact_dump(ours);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ours);
}

TEST(GltfExtrasTool, CompactTextEqualsPythonDump) {
    if (!fx::find_tool("python3")) GTEST_SKIP() << "python3 not installed";
    using kelva_base::json::to_compact;
    expect_python_agrees(to_compact(x::geometry::PrimitiveExtras{{4294967295u, {{0, 4294967295u}, {7, 1}}}}));
    expect_python_agrees(to_compact(x::texture_animation::MaterialExtras{}));
    expect_python_agrees(to_compact(x::texture_animation::MaterialExtras{
        x::texture_animation::Description{1, "TEX\"7\\é\x01", -32768, {18446744073709551615ull, 0}}}));
    expect_python_agrees(to_compact(x::lighting::Extras{{5, {{255, 1}, {0, 0}}, -2147483647 - 1, x::Rgb{1, 2, 3}},
                                                        x::lighting::PaletteIndex{1, 255}}));
    expect_python_agrees(to_compact(x::lighting::Extras{{5, {}, 0, std::nullopt}, std::nullopt}));
    expect_python_agrees(to_compact(x::lighting::Geometry{{x::Rgb{0, 0, 0}}}));
    expect_python_agrees(to_compact(x::texture::Extras{{1, {10, 20, 30}}}));
}

}  // namespace
