// Script program records: compact writing and reading of 200 programs of 2,000
// steps (against a bare scan of the same text), and the value-tree conversion of
// 200 decoded scripts of about 4 KB of bytecode.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/script/program_records.hpp"
#include "fixtures/script_assembler.hpp"
#include "fixtures/script_records.hpp"
#include "formats/import/kvx/kvx_metadata.hpp"
#include "formats/import/kvx/kvx_script_program.hpp"

namespace json = kelva_base::json;
namespace script = kelva_assets::script;
namespace sp = olvex::import::kvx::script_program;

namespace {

const std::vector<kelva_vrel::Program>& programs() {
    static const std::vector<kelva_vrel::Program> all = [] {
        kelva_fixtures::ScriptRecordMaker maker(1);
        std::vector<kelva_vrel::Program> out;
        for (int i = 0; i < 200; ++i) out.push_back(maker.program(2000));
        return out;
    }();
    return all;
}

const std::vector<std::string>& texts() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (const auto& p : programs()) out.push_back(script::program_text(p));
        return out;
    }();
    return all;
}

std::int64_t total_bytes() {
    std::int64_t n = 0;
    for (const auto& t : texts()) n += static_cast<std::int64_t>(t.size());
    return n;
}

void BM_WritePrograms(benchmark::State& state) {
    const auto& all = programs();
    for (auto _ : state) {
        for (const auto& p : all) {
            json::Writer w;
            json::write(w, p);
            benchmark::DoNotOptimize(w.out().data());
        }
    }
    state.SetBytesProcessed(state.iterations() * total_bytes());
}
BENCHMARK(BM_WritePrograms)->Unit(benchmark::kMillisecond);

void BM_ReadPrograms(benchmark::State& state) {
    const auto& all = texts();
    for (auto _ : state) {
        for (const auto& t : all) {
            auto p = script::read_program(t);
            if (!p) state.SkipWithError("read failed");
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetBytesProcessed(state.iterations() * total_bytes());
}
BENCHMARK(BM_ReadPrograms)->Unit(benchmark::kMillisecond);

// The baseline: the reader's syntax scan of the same text, building nothing.
void BM_ScanProgramTexts(benchmark::State& state) {
    const auto& all = texts();
    for (auto _ : state) {
        for (const auto& t : all) {
            json::Reader r(t);
            if (!r.skip_value() || !r.finish()) state.SkipWithError("scan failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * total_bytes());
}
BENCHMARK(BM_ScanProgramTexts)->Unit(benchmark::kMillisecond);

sp::ScriptDefinitions definitions() {
    using olvex::import::vrel_def::VrelFunction;
    using K = olvex::import::vrel_def::VrelFunctionKind;
    sp::ScriptDefinitions d;
    d.functions = {VrelFunction{"NullFunction", K::Function, 0}, VrelFunction{"sRotate", K::Task, 1},
                   VrelFunction{"Wait", K::Task, 0}, VrelFunction{"health", K::Function, 1}};
    return d;
}

// About 4 KB of bytecode: calls, formulas with value calls, conditions and jumps.
std::vector<sp::Steps> decoded_scripts() {
    using kelva_fixtures::ConditionFields;
    using kelva_fixtures::FormulaFields;
    using kelva_fixtures::ObjectRef;
    using kelva_fixtures::Operand;
    const auto defs = definitions();
    std::vector<sp::Steps> out;
    for (int s = 0; s < 200; ++s) {
        kelva_fixtures::ScriptAssembler a;
        while (a.here() < 4000) {
            const auto skip = a.label();
            const Operand health = Operand::call_value(3, {Operand::local(static_cast<std::uint8_t>(s % 7))});
            a.call(0, 1, {Operand::int7(s % 50)})
                .object_call(ObjectRef::named(2), 1, 2)
                .assign_local(1, FormulaFields{health, {{1, Operand::int22(0x1234)}, {3, Operand::flag(9)}}})
                .if_({ConditionFields{Operand::local(0), 2, health, std::nullopt},
                      ConditionFields{Operand::flag(4), 0, Operand::int7(1), std::nullopt}},
                     skip)
                .assign_property(ObjectRef::player(), 5, FormulaFields{Operand::string(1), {}})
                .bind(skip)
                .task_stop(3)
                .yield();
        }
        a.endint();
        auto steps = sp::decode_script(a.finish(), 0, defs);
        if (steps) out.push_back(std::move(*steps));
    }
    return out;
}

// As the scripts builder converts a world's actors: one scratch arena for the run.
void BM_ConvertDecodedScripts(benchmark::State& state) {
    static const std::vector<sp::Steps> scripts = decoded_scripts();
    if (scripts.size() != 200) state.SkipWithError("sample scripts failed to decode");
    json::TreeArena scratch(256 * 1024);
    for (auto _ : state) {
        for (const auto& s : scripts) {
            auto steps = script::steps_from_decoded(s, scratch);
            if (!steps) state.SkipWithError("conversion failed");
            benchmark::DoNotOptimize(steps);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scripts.size()));
}
BENCHMARK(BM_ConvertDecodedScripts)->Unit(benchmark::kMillisecond);

// Each conversion with an arena of its own.
void BM_ConvertDecodedScriptsOneByOne(benchmark::State& state) {
    static const std::vector<sp::Steps> scripts = decoded_scripts();
    if (scripts.size() != 200) state.SkipWithError("sample scripts failed to decode");
    for (auto _ : state) {
        for (const auto& s : scripts) {
            auto steps = script::steps_from_decoded(s);
            if (!steps) state.SkipWithError("conversion failed");
            benchmark::DoNotOptimize(steps);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scripts.size()));
}
BENCHMARK(BM_ConvertDecodedScriptsOneByOne)->Unit(benchmark::kMillisecond);

// The first half of the conversion alone: the decoded steps' value trees.
void BM_BuildDecodedTrees(benchmark::State& state) {
    static const std::vector<sp::Steps> scripts = decoded_scripts();
    std::int64_t steps = 0;
    for (const auto& s : scripts) steps += static_cast<std::int64_t>(s.size());
    for (auto _ : state) {
        for (const auto& s : scripts) {
            auto tree = olvex::import::kvx::metadata::serialize_steps(s);
            benchmark::DoNotOptimize(tree);
        }
    }
    state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_BuildDecodedTrees)->Unit(benchmark::kMillisecond);

}  // namespace
