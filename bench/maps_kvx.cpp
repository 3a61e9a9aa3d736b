// Map files at the scale of a large world: 200 scripts of about 4 KB each.
#include <benchmark/benchmark.h>

#include "base/json.hpp"
#include "fixtures/kvx_sample.hpp"
#include "fixtures/kvx_writer.hpp"
#include "fixtures/script_assembler.hpp"
#include "formats/import/kvx/kvx_container.hpp"
#include "formats/import/kvx/kvx_metadata.hpp"
#include "formats/import/kvx/kvx_script_program.hpp"
#include "formats/import/vrel_def.hpp"

namespace {

using namespace kelva_fixtures;
namespace kvx = olvex::import::kvx;

constexpr int kScripts = 200;
constexpr std::size_t kScriptBytes = 4096;

ByteVec script_code(int seed) {
    ScriptAssembler a;
    int i = seed;
    while (a.here() < kScriptBytes - 64) {
        auto skip = a.label();
        a.if_({{Operand::local(static_cast<std::uint8_t>(i % 8)), 2, Operand::int7(i), 1},
               {Operand::flag(1), 0, Operand::call_value(1, {Operand::int7(6)}), 0}},
              skip)
            .call(2, 3, {Operand::int7(0x204F4C53)})
            .call(0, 2, {Operand::int7(1), Operand::local(2), Operand::flag(0)})
            .assign_local(3, FormulaFields{Operand::local(3), {{1, Operand::int7(i)}, {3, Operand::flag(1)}}})
            .bind(skip)
            .increment(ObjectRef::player(), 1, 1)
            .call(1, 5, {Operand::int7(i % 2)});
        ++i;
    }
    a.ret();
    return a.finish();
}

struct Fixture {
    olvex::import::vrel_def::VrelDef defs;
    ByteVec file;
    kvx::KvxMap map;

    Fixture() {
        defs = std::move(olvex::import::vrel_def::parse_vrel_def(sample_kvx_definitions_text())).value();
        ScriptData data;
        std::vector<RahdRecord> records;
        for (int s = 0; s < kScripts; ++s) {
            RahdRecord r;
            r.name = "S" + std::to_string(s);
            r.instances = 2;
            r.string_count = 2;
            r.string_table_offset = data.add_strings({"DOOR" + std::to_string(s), "KEY"});
            r.variable_count = 4;
            r.variable_offset = data.add_variables({1, 2, 3, 4, 5, 6, 7, 8});
            const ByteVec code = script_code(s);
            r.code_offset = data.add_code(code);
            r.script_length = static_cast<std::int32_t>(code.size());
            records.push_back(r);
        }
        file = KvxWriter()
                   .section("RAHD", rahd_payload(records))
                   .section("RAST", data.rast)
                   .section("RASB", data.rasb)
                   .section("RAVA", data.rava)
                   .section("RASC", data.rasc)
                   .end()
                   .bytes();
        map = std::move(kvx::load_kvx(file)).value();
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

void BM_LoadContainer(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(kvx::load_kvx(f.file));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.file.size()));
}

void BM_DecodeAllScripts(benchmark::State& state) {
    const auto& f = fixture();
    const auto scripts = kvx::kvx_script_listing(f.map, &f.defs);
    std::size_t steps = 0;
    for (auto _ : state) {
        steps = 0;
        for (const auto& s : scripts) {
            auto r = kvx::script_program::decode_script(s.code, 0, f.defs);
            if (!r.ok()) state.SkipWithError(r.error().message().c_str());
            steps += r.ok() ? r->size() : 0;
        }
    }
    state.counters["steps"] = static_cast<double>(steps);
}

void BM_ListAllScripts(benchmark::State& state) {
    const auto& f = fixture();
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto scripts = kvx::kvx_script_listing(f.map, &f.defs);
        lines = 0;
        for (const auto& s : scripts) lines += s.lines.size();
    }
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_MetadataDocument(benchmark::State& state) {
    const auto& f = fixture();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto doc = kvx::kvx_metadata(f.map, &f.defs);
        bytes = kelva_base::json::to_compact(doc).size();
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_LoadContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAllScripts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAllScripts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetadataDocument)->Unit(benchmark::kMillisecond);
