// labels: maps
#include "formats/import/kvx/kvx_map_scripts.hpp"

#include <gtest/gtest.h>

#include "fixtures/kvx_writer.hpp"
#include "fixtures/script_assembler.hpp"

namespace md = olvex::import::kvx::metadata;
namespace ls = olvex::import::kvx::script;
using kelva_fixtures::ByteVec;
using kelva_fixtures::RahdRecord;
using kelva_fixtures::ScriptData;
using Rows = std::vector<std::vector<std::int32_t>>;

namespace {

ByteVec words(std::size_t n) {
    ScriptData d;
    std::vector<std::int32_t> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<std::int32_t>(i * 4));  // value = its byte offset
    d.add_variables(v);
    return d.rava;
}

}  // namespace

TEST(KvxInstanceVariables, OffsetsRoundDownAndStopAtTheEnd) {
    const ByteVec block = words(10);  // 40 bytes
    EXPECT_EQ(md::read_instance_variables(3, 10, block, 0, 3), (Rows{{8, 12, 16}, {20, 24, 28}, {32, 36}}));
    EXPECT_EQ(md::read_instance_variables(2, -8, block, 0, 2), (Rows{{}, {0, 4}}));
    EXPECT_EQ(md::read_instance_variables(0, 0, block, 0, 3), (Rows{{}, {}, {}}));
    EXPECT_EQ(md::read_instance_variables(-1, 0, block, 0, 2), (Rows{{}, {}}));
    // Overflowing positions give empty lists instead of wrapping around.
    EXPECT_EQ(md::read_instance_variables(0x40000000, 0, block, 0, 2), (Rows{{0, 4, 8, 12, 16, 20, 24, 28, 32, 36}, {}}));
    EXPECT_EQ(md::read_instance_variables(1, 0x7FFFFFFC, block, 1, 2), (Rows{{}}));
    EXPECT_EQ(md::read_instance_variables(1, 0, block, 5, 5), Rows{});
}

TEST(KvxNameFields, Name9) {
    const ByteVec data = {'A', 'B', 0, 0, 0, 0, 0, 0, 0, 'x'};
    EXPECT_EQ(md::read_name9(data, 0), "AB");
    EXPECT_EQ(md::read_name9(data, 1), std::string("B\0\0\0\0\0\0\0x", 9));  // inner NULs stay
    EXPECT_EQ(md::read_name9(data, 2), std::nullopt);  // 8 bytes before the end
    EXPECT_EQ(md::read_name9(data, SIZE_MAX - 3), std::nullopt);
    EXPECT_EQ(md::read_name9(ByteVec(9, 0), 0), "");
    EXPECT_EQ(md::read_name9(ByteVec{'A', 0, 'B', 0xFF, 0, 0, 0, 0, 0}, 0), std::string("A\0B\xEF\xBF\xBD", 6));
}

TEST(KvxMapScripts, CollectsHeaderStringsVariablesAndListing) {
    ScriptData d;
    const ByteVec filler = {0xAA, 0xAA};
    d.add_code(filler);
    kelva_fixtures::ScriptAssembler a;
    a.call(0, 0).ret();
    const ByteVec code = a.finish();

    RahdRecord guard;
    guard.name = "GUARD";
    guard.instances = 2;
    guard.string_count = 3;
    guard.string_table_offset = d.add_strings({"hello", "w\xFFrld"});  // the third entry lies past RASB
    guard.variable_count = 2;
    d.add_variables({99});
    guard.variable_offset = d.add_variables({5, -6, 7}) + 2;  // rounded down to the values
    guard.code_offset = d.add_code(code);
    guard.script_length = static_cast<std::int32_t>(code.size());

    RahdRecord skipped_zero_length = guard;
    skipped_zero_length.name = "EMPTY";
    skipped_zero_length.script_length = 0;
    RahdRecord skipped_nameless = guard;
    skipped_nameless.name = "";

    RahdRecord bad_slice = guard;
    bad_slice.name = "SLICE";
    bad_slice.code_offset = 1000;
    RahdRecord bad_pc = guard;
    bad_pc.name = "PC";
    bad_pc.script_pc = 10;
    RahdRecord negative_pc = guard;
    negative_pc.name = "NEG";
    negative_pc.script_pc = -4;
    RahdRecord pc_at_end = guard;
    pc_at_end.name = "ATEND";
    pc_at_end.script_pc = guard.script_length;

    const ByteVec rahd = kelva_fixtures::rahd_payload(
        {guard, skipped_zero_length, skipped_nameless, bad_slice, bad_pc, negative_pc, pc_at_end});
    const auto scripts = ls::collect_map_scripts(rahd, d.rasc, d.rast, d.rasb, d.rava, nullptr);
    ASSERT_EQ(scripts.size(), 5u);

    const auto& s = scripts[0];
    EXPECT_EQ(s.name, "GUARD");
    EXPECT_EQ(s.index, 0u);
    EXPECT_EQ(s.instances, 2);
    EXPECT_EQ(s.num_strings, 3);
    EXPECT_EQ(s.strings, (std::vector<std::string>{"hello", "w\xEF\xBF\xBDrld"}));
    EXPECT_EQ(s.num_variables, 2);
    EXPECT_EQ(s.variables, (std::vector<std::int32_t>{5, -6}));
    EXPECT_EQ(s.instance_variables, (Rows{{5, -6}, {7}}));
    EXPECT_EQ(s.code, code);
    EXPECT_EQ(s.lines, (std::vector<ls::ListingLine>{{"func_0()", 0, 0}, {"Return", 3, 0}}));

    EXPECT_EQ(scripts[1].index, 3u);
    EXPECT_TRUE(scripts[1].code.empty());
    EXPECT_EQ(scripts[1].lines, (std::vector<ls::ListingLine>{{"<error: script slice out of bounds offset=1000 length=4>", 0, 0}}));
    EXPECT_EQ(scripts[2].lines, (std::vector<ls::ListingLine>{{"<error: script_pc 10 out of bounds>", 4, 0}}));
    EXPECT_EQ(scripts[3].lines.size(), 2u);  // a negative start lists from 0
    EXPECT_TRUE(scripts[4].lines.empty());   // a start at the length lists nothing
}

TEST(KvxMapScripts, StringEdgesAndDamagedHeaders) {
    ScriptData d;
    d.rast = {'a', 'b', 0, 'c'};
    // Offsets: 0 -> "ab", 3 -> "c" (runs to the end), 4 -> at the end, -2 -> from 0.
    for (std::int32_t off : {0, 3, 4, -2}) {
        for (int i = 0; i < 4; ++i) d.rasb.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(off) >> (8 * i)));
    }
    d.rasc = {18};
    RahdRecord r;
    r.name = "S";
    r.string_count = 4;
    r.script_length = 1;
    const auto scripts = ls::collect_map_scripts(kelva_fixtures::rahd_payload({r}), d.rasc, d.rast, d.rasb, d.rava, nullptr);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].strings, (std::vector<std::string>{"ab", "c", "", "ab"}));

    // A count larger than the records present, and RAHD shorter than its count field.
    ByteVec rahd = kelva_fixtures::rahd_payload({r});
    rahd[0] = 200;
    EXPECT_EQ(ls::collect_map_scripts(rahd, d.rasc, d.rast, d.rasb, d.rava, nullptr).size(), 1u);
    EXPECT_TRUE(ls::collect_map_scripts(ByteVec{1, 0}, d.rasc, {}, {}, {}, nullptr).empty());
}

TEST(KvxMapScripts, MapWideLimitsStopRecordsFromMultiplyingTheSections) {
    // Every record points at the same code, strings and values.
    ScriptData d;
    RahdRecord r;
    r.name = "SAME";
    r.instances = 3;
    r.string_count = 2;
    r.string_table_offset = d.add_strings({"abc", "defg"});
    r.variable_count = 2;
    r.variable_offset = d.add_variables({1, 2, 3, 4, 5, 6});
    r.code_offset = d.add_code({19, 18});
    r.script_length = 2;
    ls::MapScriptLimits limits;
    limits.code_bytes = 3;
    limits.string_bytes = 4 + 5 + 4;  // text plus one byte each
    limits.values = 2 + 6 + 1;
    limits.instance_rows = 4;
    const auto scripts = ls::collect_map_scripts(kelva_fixtures::rahd_payload({r, r}), d.rasc, d.rast, d.rasb, d.rava,
                                                 nullptr, limits);
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0].strings, (std::vector<std::string>{"abc", "defg"}));
    EXPECT_EQ(scripts[1].strings, (std::vector<std::string>{"abc"}));
    EXPECT_EQ(scripts[0].variables, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(scripts[0].instance_variables, (Rows{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(scripts[1].variables, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(scripts[1].instance_variables, Rows{{}});  // one row left, no values
    EXPECT_EQ(scripts[0].lines.size(), 2u);
    EXPECT_EQ(scripts[1].lines,
              (std::vector<ls::ListingLine>{{"<error: script code beyond the map's limit of 3 bytes>", 0, 0}}));
    EXPECT_EQ(scripts[1].instances, 3);  // the header's count is kept as read
}

TEST(KvxMapScripts, StringsStopForGoodAtTheFirstThatDoesNotFit) {
    ScriptData d;
    RahdRecord long_string;
    long_string.name = "LONG";
    long_string.string_count = 1;
    long_string.string_table_offset = d.add_strings({"a longer text"});
    long_string.code_offset = d.add_code({18});
    long_string.script_length = 1;
    RahdRecord short_string = long_string;
    short_string.name = "SHORT";
    short_string.string_table_offset = d.add_strings({"x"});
    ls::MapScriptLimits limits;
    limits.string_bytes = 8;
    const auto scripts = ls::collect_map_scripts(kelva_fixtures::rahd_payload({long_string, short_string}), d.rasc,
                                                 d.rast, d.rasb, d.rava, nullptr, limits);
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_TRUE(scripts[0].strings.empty());
    EXPECT_TRUE(scripts[1].strings.empty());
    // With room for both, both are read.
    limits.string_bytes = 16;
    const auto roomy = ls::collect_map_scripts(kelva_fixtures::rahd_payload({long_string, short_string}), d.rasc,
                                               d.rast, d.rasb, d.rava, nullptr, limits);
    EXPECT_EQ(roomy[0].strings, (std::vector<std::string>{"a longer text"}));
    EXPECT_EQ(roomy[1].strings, (std::vector<std::string>{"x"}));
    // Many short strings are bounded by their number as well.
    limits.strings = 1;
    const auto counted = ls::collect_map_scripts(kelva_fixtures::rahd_payload({long_string, short_string}), d.rasc,
                                                 d.rast, d.rasb, d.rava, nullptr, limits);
    EXPECT_EQ(counted[0].strings, (std::vector<std::string>{"a longer text"}));
    EXPECT_TRUE(counted[1].strings.empty());
}
