#pragma once
// The one JSON form of compiled script programs and the script definition: the
// declarations below, with those of the record family in kvx_script_json.hpp, drive
// the compact text writer (the scripts document and its content identity hash this
// text, so equal records give identical bytes), the value-tree builder, and the
// readers from text and from a value tree.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/json_record.hpp"
#include "formats/import/kvx/kvx_script_json.hpp"
#include "formats/import/kvx/kvx_script_program.hpp"
#include "vrel/definition.hpp"
#include "vrel/names.hpp"
#include "vrel/program.hpp"

namespace kelva_base::json {

// Native functions and actor properties are written by their table names and read
// by name, ignoring the case of A-Z.
template <>
struct Codec<kelva_vrel::FunctionId> {
    template <class Src>
    static bool read(Src& s, kelva_vrel::FunctionId& out) {
        std::string_view name;
        if (!read_name(s, name)) return false;
        const std::uint16_t id = kelva_vrel::function_id_by_name(name);
        if (id == kelva_vrel::kNoFunction) return s.fail("function " + std::string(name) + " absent from VREL386.DEF");
        out = kelva_vrel::FunctionId{id};
        return true;
    }
    static void write(Writer& w, kelva_vrel::FunctionId id) { w.string(kelva_vrel::function_name(id)); }
    static Value to_value(kelva_vrel::FunctionId id) { return Value::name(kelva_vrel::function_name(id)); }

    template <class Src>
    static bool read_name(Src& s, std::string_view& name) {
        Kind k = Kind::Other;
        if (!s.peek_kind(k)) return false;
        if (k != Kind::String) return s.invalid_type("a string");
        return s.read_string(name);
    }
};

template <>
struct Codec<kelva_vrel::ReferenceId> {
    template <class Src>
    static bool read(Src& s, kelva_vrel::ReferenceId& out) {
        std::string_view name;
        if (!Codec<kelva_vrel::FunctionId>::read_name(s, name)) return false;
        const std::uint8_t id = kelva_vrel::reference_id_by_name(name);
        if (id == kelva_vrel::kNoReference) return s.fail("reference " + std::string(name) + " absent from VREL386.DEF");
        out = kelva_vrel::ReferenceId{id};
        return true;
    }
    static void write(Writer& w, kelva_vrel::ReferenceId id) { w.string(kelva_vrel::reference_name(id)); }
    static Value to_value(kelva_vrel::ReferenceId id) { return Value::name(kelva_vrel::reference_name(id)); }
};

template <>
struct Record<kelva_vrel::Program> {
    static constexpr std::string_view name = "Program";
    static constexpr auto fields = std::make_tuple(
        field("version", &kelva_vrel::Program::version), field("entry", &kelva_vrel::Program::entry),
        defaulted("variables", &kelva_vrel::Program::variables, [] { return std::vector<std::int32_t>{}; }),
        defaulted("strings", &kelva_vrel::Program::strings, [] { return std::vector<std::string>{}; }),
        field("steps", &kelva_vrel::Program::steps));
};

template <>
struct Record<kelva_vrel::Function> {
    static constexpr std::string_view name = "Function";
    static constexpr auto fields =
        std::make_tuple(field("name", &kelva_vrel::Function::name), field("param_count", &kelva_vrel::Function::param_count),
                        field("kind", &kelva_vrel::Function::kind));
};

template <>
struct Record<kelva_vrel::Flag> {
    static constexpr std::string_view name = "Flag";
    static constexpr auto fields =
        std::make_tuple(field("name", &kelva_vrel::Flag::name), field("flag_type", &kelva_vrel::Flag::flag_type),
                        field("initial_value", &kelva_vrel::Flag::initial_value));
};

template <>
struct Record<kelva_vrel::Definition> {
    static constexpr std::string_view name = "Definition";
    static constexpr auto fields = std::make_tuple(
        field("functions", &kelva_vrel::Definition::functions), field("flags", &kelva_vrel::Definition::flags),
        field("references", &kelva_vrel::Definition::references), field("attributes", &kelva_vrel::Definition::attributes));
};

}  // namespace kelva_base::json

namespace kelva_assets::script {

using kelva_vrel::Call;
using kelva_vrel::Definition;
using kelva_vrel::Program;
using kelva_vrel::Step;
using Steps = std::map<std::uint32_t, Step>;
namespace decoded = olvex::import::kvx::script_program;

template <class T>
using Read = kelva_base::json::Result<T>;

// Compact text; a document writer calls kelva_base::json::write(writer, program)
// to write into its own buffer, which builds no tree.
std::string program_text(const Program& program);

// Whole-text readers (errors carry line and column).
Read<Program> read_program(std::string_view text);
Read<Call> read_call(std::string_view text);
Read<Definition> read_definition(std::string_view text);

// Value trees: members in byte order (a program shows entry, steps, strings,
// variables, version; step keys sort as texts).
kelva_base::json::Value program_value(const Program& program);
kelva_base::json::Value steps_value(const Steps& steps);
// Named programs, as the animations document keeps them.
kelva_base::json::Value programs_value(const std::map<std::string, Program>& programs);
Read<Program> program_from_value(const kelva_base::json::Value& value);
Read<Steps> steps_from_value(const kelva_base::json::Value& value);

// Decoded records become program records through their value tree, so reading
// it also resolves every function name (an unknown name fails the conversion).
Read<Steps> steps_from_decoded(const decoded::Steps& steps);
// The same, with the tree in `scratch`, an arena kept for a run of conversions
// (it holds nothing else; each conversion leaves it empty).
Read<Steps> steps_from_decoded(const decoded::Steps& steps, kelva_base::json::TreeArena& scratch);
Read<Call> call_from_decoded(const decoded::Call& call);

// A native hook in the indented report form; null when there is none.
void write_hook(kelva_base::json::Writer& writer, const Call* hook);

}  // namespace kelva_assets::script
