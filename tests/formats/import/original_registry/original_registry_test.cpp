// labels: exportbase
#include "formats/import/original_registry/original_registry.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace olvex::import::original_registry;
using K = OriginalFileKind;

namespace {

std::vector<std::string> keys(const OriginalRegistry& r) {
    std::vector<std::string> out;
    for (const auto& [key, entry] : r.entries) out.push_back(key + "=" + entry.path.string());
    return out;
}

}  // namespace

TEST(OriginalRegistry, Classifier) {
    struct Case { const char* path; std::optional<K> kind; };
    const Case cases[] = {
        {"fxart/TEXQVB.003", K::Qvb}, {"fxart/texqvb.17", K::Qvb}, {"TEXTURE.", K::Texture},
        {"a/SHADE.001", K::Shade},    {"HAZE", K::Haze},           {"x/y.COL", K::Col},
        {"TEXTURE.gxa", K::Gxa},      // a known extension wins over the stem
        {"SHADES.001", std::nullopt}, {"readme.txt", std::nullopt}, {".3D", std::nullopt},
        {"m\\GUARD.3dc", K::Model3dc}, {"MENU.ROB", K::Rob},       {"a.anm", K::Anm},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_original(c.path), c.kind) << c.path;
}

TEST(OriginalRegistry, RegisteredNames) {
    struct Case { const char* path; K kind; const char* name; };
    const Case cases[] = {
        {"fxart/TEXQVB.003", K::Qvb, "TEXQVB.003"}, {"TEXQVB.+12", K::Qvb, "TEXQVB.+12"},
        {"TEXQVB.65535", K::Qvb, "TEXQVB.65535"},   {"TEXQVB.99999", K::Qvb, "TEXQVB"},
        {"TEXQVB.ABC", K::Qvb, "TEXQVB"},           {"TEXTURE.", K::Texture, "TEXTURE"},
        {"maps/a.b.gxa", K::Gxa, "a.b"},            {"x/FOO.3D", K::Model3d, "FOO"},
        {"pal.003", K::Col, "pal"},                 // only the texture kinds keep numbered names
    };
    for (const auto& c : cases) EXPECT_EQ(registered_name(c.path, c.kind), c.name) << c.path;
}

TEST(OriginalRegistry, ClashesKeepThePreferredFileOrAddNumberedKeys) {
    OriginalRegistry r;
    register_original(r, "3dart/TEXQVB.003", K::Qvb);
    register_original(r, "fxart/TEXQVB.003", K::Qvb);  // same kind: the fxart file wins
    register_original(r, "other/TEXQVB.003", K::Qvb);
    register_original(r, "maps/FOO.3D", K::Model3d);
    register_original(r, "maps/FOO.3DC", K::Model3dc);   // another kind: FOO#1
    register_original(r, "fxart/GATE.ROB", K::Rob);
    register_original(r, "maps/x/GATE.ROB", K::Rob);      // two archives: both kept
    register_original(r, "fxart/GATE.ROB", K::Rob);        // the same file again: kept once
    EXPECT_EQ(keys(r), (std::vector<std::string>{"FOO=maps/FOO.3D", "FOO#1=maps/FOO.3DC", "GATE=fxart/GATE.ROB",
                                                 "GATE#1=maps/x/GATE.ROB", "TEXQVB.003=fxart/TEXQVB.003"}));
    EXPECT_EQ(r.entries.at("FOO#1").name, "FOO");
    // Ties keep the old entry.
    register_original(r, "maps/foo.3d", K::Model3d);
    EXPECT_EQ(r.entries.at("FOO").path, "maps/FOO.3D");
    EXPECT_EQ(r.entries.count("foo"), 1u);  // another spelling is another key
    // Lookups fold case, see numbered keys, and prefer the smallest art-path key.
    register_original(r, "fxart/foo.3dc", K::Model3dc);
    const RegisteredOriginal* m = preferred_registered(r, "FOO", {K::Model3d, K::Model3dc});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->path, "fxart/foo.3dc");
    EXPECT_EQ(preferred_registered(r, "foo", {K::Model3d})->path, "maps/FOO.3D");
    EXPECT_EQ(preferred_registered(r, "gate", {K::Rob})->path, "fxart/GATE.ROB");
    EXPECT_EQ(preferred_registered(r, "gate", {K::Model3d}), nullptr);
    // A host file name may hold a backslash; it stays part of the name.
    OriginalRegistry host;
    host.root = "/art";
    register_original(host, "/art/sub/x\\FOO.3D", K::Model3d);
    EXPECT_EQ(host.entries.begin()->first, "x\\FOO");
}

TEST(OriginalRegistry, InstalledBankSubstitution) {
    struct Case { std::set<std::uint16_t> installed; std::uint16_t requested, resolved; };
    const Case cases[] = {
        {{3, 88}, 3, 3}, {{3, 88}, 600, 88}, {{3, 88}, 1003, 3}, {{3, 88}, 7, 7},
        {{0}, 512, 0},   {{12}, 512, 12},   {{0}, 500, 500},    {{}, 1234, 1234},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_installed_bank(c.requested, c.installed), c.resolved) << c.requested;
}
