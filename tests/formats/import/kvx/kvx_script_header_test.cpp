// labels: maps
#include "formats/import/kvx/kvx_script_header.hpp"

#include <gtest/gtest.h>

#include "fixtures/kvx_writer.hpp"
#include "fixtures/script_assembler.hpp"

namespace kvx = olvex::import::kvx;
namespace sp = olvex::import::kvx::script_program;
using kelva_fixtures::ByteVec;
using kelva_fixtures::KvxWriter;
using kelva_fixtures::Operand;
using kelva_fixtures::OperandMode;
using kelva_fixtures::RahdRecord;

namespace {

sp::ScriptDefinitions definitions() {
    using olvex::import::vrel_def::VrelFunction;
    using K = olvex::import::vrel_def::VrelFunctionKind;
    sp::ScriptDefinitions d;
    d.functions = {VrelFunction{"NullFunction", K::Function, 0}, VrelFunction{"Glow", K::Function, 2},
                   VrelFunction{"Spin", K::Task, 9}};
    return d;
}
const sp::ScriptDefinitions kDefs = definitions();

kvx::KvxMap load(const ByteVec& bytes) { return std::move(kvx::load_kvx(bytes)).value(); }

ByteVec param(const Operand& o) { return kelva_fixtures::encode_operand(o, OperandMode::Parameter); }

RahdRecord actor(std::int32_t hook) {
    RahdRecord r;
    r.name = "ACTOR";
    r.hook_offset = hook;
    return r;
}

std::string hook_error(const kvx::KvxMap& map, std::size_t k) {
    auto r = kvx::script::decode_native_hook(map, k, kDefs);
    return r.ok() ? "<ok>" : r.error().message();
}

}  // namespace

TEST(KvxNativeHook, DecodesTheCallAtTheHookOffset) {
    const ByteVec hook = kelva_fixtures::rahk_hook(1, {param(Operand::int7(-3)), param(Operand::local(2))});
    ByteVec rahk = {0xEE, 0xEE};  // the hook starts at byte 2
    rahk.insert(rahk.end(), hook.begin(), hook.end());
    const auto map = load(KvxWriter()
                              .section("RAHD", kelva_fixtures::rahd_payload({actor(0), actor(2)}))
                              .section("RAHK", rahk)
                              .bytes());
    auto none = kvx::script::decode_native_hook(map, 0, kDefs);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
    auto hooked = kvx::script::decode_native_hook(map, 1, kDefs);
    ASSERT_TRUE(hooked.ok()) << hooked.error().message();
    ASSERT_TRUE(hooked->has_value());
    const sp::Call& call = **hooked;
    EXPECT_EQ(call.function, "Glow");
    EXPECT_EQ(call.kind, sp::CallKind::Function);
    EXPECT_EQ(call.target.kind, sp::Object::Kind::Me);
    ASSERT_EQ(call.arguments.size(), 2u);
    EXPECT_EQ(call.arguments[0].value, -3);
    EXPECT_EQ(call.arguments[1].place.index, 2);

    // Hook offset 0 needs no RAHK at all; id 0 with no arguments reads three bytes.
    const auto no_rahk = load(KvxWriter().section("RAHD", kelva_fixtures::rahd_payload({actor(0)})).bytes());
    EXPECT_FALSE(kvx::script::decode_native_hook(no_rahk, 0, kDefs)->has_value());
    const auto null_hook = load(KvxWriter()
                                    .section("RAHD", kelva_fixtures::rahd_payload({actor(1)}))
                                    .section("RAHK", {9, 0, 0, 0})
                                    .bytes());
    auto null_call = kvx::script::decode_native_hook(null_hook, 0, kDefs);
    ASSERT_TRUE(null_call.ok());
    EXPECT_EQ((*null_call)->function, "NullFunction");
    EXPECT_TRUE((*null_call)->arguments.empty());
}

TEST(KvxNativeHook, Errors) {
    const ByteVec two_args = kelva_fixtures::rahk_hook(1, {param(Operand::int7(1)), param(Operand::int7(2))});
    const ByteVec cut(two_args.begin(), two_args.end() - 1);
    ByteVec nine = {2, 0, 9};
    nine.resize(3 + 45, 0);
    const ByteVec call_arg = {1, 0, 2, 2, 0, 0, 0, 0, 7, 0, 0, 0, 0};
    struct Case {
        const char* what;
        ByteVec file;
        std::size_t actor;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no raw section", KvxWriter().section("RAHK", two_args).bytes(), 0, "actor header 0 native hook: RAHD section absent"},
        {"three-byte RAHD", KvxWriter().section("RAHD", {1, 0, 0}).bytes(), 0,
         "actor header 0 native hook: RAHD count truncated"},
        {"index beyond the count", KvxWriter().section("RAHD", kelva_fixtures::rahd_payload({actor(1)})).bytes(), 1,
         "actor header 1 native hook: RAHD index outside record count"},
        {"cut record", KvxWriter().section("RAHD", {1, 0, 0, 0, 0, 0, 0, 0, 1}).bytes(), 0,
         "actor header 0 native hook: RAHD record truncated"},
        {"negative offset", KvxWriter().section("RAHD", kelva_fixtures::rahd_payload({actor(-4)})).bytes(), 0,
         "actor header 0 native hook: negative RAHK offset"},
        {"no RAHK", KvxWriter().section("RAHD", kelva_fixtures::rahd_payload({actor(4)})).bytes(), 0,
         "actor header 0 native hook: RAHK section absent"},
        {"nine arguments", KvxWriter().section("RAHD", kelva_fixtures::rahd_payload({actor(1)})).section("RAHK", [&] { ByteVec b = {0}; b.insert(b.end(), nine.begin(), nine.end()); return b; }()).bytes(), 0,
         "actor header 0 native hook: RAHK argument count 9 exceeds eight"},
        {"one byte short", KvxWriter().section("RAHD", kelva_fixtures::rahd_payload({actor(1)})).section("RAHK", [&] { ByteVec b = {0}; b.insert(b.end(), cut.begin(), cut.end()); return b; }()).bytes(), 0,
         "actor header 0 native hook: RAHK arguments truncated"},
        {"hook beyond RAHK", KvxWriter().section("RAHD", kelva_fixtures::rahd_payload({actor(40)})).section("RAHK", two_args).bytes(), 0,
         "actor header 0 native hook: truncated operand at 40"},
        {"call as an argument", KvxWriter().section("RAHD", kelva_fixtures::rahd_payload({actor(1)})).section("RAHK", [&] { ByteVec b = {0}; b.insert(b.end(), call_arg.begin(), call_arg.end()); return b; }()).bytes(), 0,
         "actor header 0 native hook: unsupported native call in parameter mode"},
        {"wrong argument count", KvxWriter().section("RAHD", kelva_fixtures::rahd_payload({actor(1)})).section("RAHK", ByteVec{0, 1, 0, 0}).bytes(), 0,
         "actor header 0 native hook: function Glow requires 2 arguments, found 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hook_error(load(c.file), c.actor), c.error);
    }
}

TEST(KvxActorLocations, ReadsWholeRecordsFromTheRoundedOffset) {
    auto with = [](std::int32_t count, std::int32_t offset) {
        RahdRecord r;
        r.name = "A";
        r.location_count = count;
        r.location_offset = offset;
        return r;
    };
    const ByteVec ralc = kelva_fixtures::ralc_payload({{1, 2, 3}, {4, 5, 6}, {-7, 8, -9}});
    const auto map = load(KvxWriter()
                              .section("RAHD", kelva_fixtures::rahd_payload({with(1, 13), with(0, -5), with(2, 12),
                                                                             with(-1, 12), with(1, 0), with(3, 12)}))
                              .section("RALC", ralc)
                              .bytes());
    using L = kvx::script::Location;
    EXPECT_EQ(*kvx::script::actor_locations(map, 0), (std::vector<L>{{4, 5, 6}}));
    EXPECT_TRUE(kvx::script::actor_locations(map, 1)->empty());
    EXPECT_EQ(*kvx::script::actor_locations(map, 2), (std::vector<L>{{4, 5, 6}, {-7, 8, -9}}));
    struct Case {
        std::size_t actor;
        std::string error;
    };
    const Case cases[] = {
        {3, "RAHD actor 3 RALC locations: negative location count -1"},
        {4, "RAHD actor 4 RALC locations: nonpositive location offset 0"},
        {5, "RAHD actor 5 RALC locations: range 12..48 exceeds RALC size 36"},
        {6, "RAHD actor 6 RALC locations: header index outside RAHD count 6"},
    };
    for (const auto& c : cases) EXPECT_EQ(kvx::script::actor_locations(map, c.actor).error().message(), c.error);

    const auto no_ralc = load(KvxWriter().section("RAHD", kelva_fixtures::rahd_payload({with(1, 12)})).bytes());
    EXPECT_EQ(kvx::script::actor_locations(no_ralc, 0).error().message(), "RAHD actor 0 RALC locations: RALC section missing");
    const auto short_rahd = load(KvxWriter().section("RAHD", {1, 0, 0}).bytes());
    EXPECT_EQ(kvx::script::actor_locations(short_rahd, 0).error().message(), "RAHD actor 0 RALC locations: RAHD count missing");
    const auto negative = load(KvxWriter().section("RAHD", {0xFF, 0xFF, 0xFF, 0xFF}).bytes());
    EXPECT_EQ(kvx::script::actor_locations(negative, 0).error().message(),
              "RAHD actor 0 RALC locations: header index outside RAHD count -1");
    EXPECT_EQ(kvx::script::actor_locations(load({}), 0).error().message(), "RAHD actor 0 RALC locations: RAHD section missing");
    const auto cut = load(KvxWriter().section("RAHD", {1, 0, 0, 0, 0, 0, 0, 0}).bytes());
    EXPECT_EQ(kvx::script::actor_locations(cut, 0).error().message(), "RAHD actor 0 RALC locations: truncated RAHD record");
}
