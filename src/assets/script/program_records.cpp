#include "assets/script/program_records.hpp"

#include "formats/import/kvx/kvx_metadata.hpp"

namespace kelva_assets::script {

namespace json = kelva_base::json;

std::string program_text(const Program& program) { return json::to_compact(program); }

Read<Program> read_program(std::string_view text) { return json::read_document<Program>(text); }
Read<Call> read_call(std::string_view text) { return json::read_document<Call>(text); }
Read<Definition> read_definition(std::string_view text) { return json::read_document<Definition>(text); }

json::Value program_value(const Program& program) { return json::to_value(program); }
json::Value steps_value(const Steps& steps) { return json::to_value(steps); }
json::Value programs_value(const std::map<std::string, Program>& programs) { return json::to_value(programs); }

Read<Program> program_from_value(const json::Value& value) { return json::read_value_as<Program>(value); }
Read<Steps> steps_from_value(const json::Value& value) { return json::read_value_as<Steps>(value); }

namespace {
// About what a decoded step's tree takes (its members, arrays and their keys),
// so that one block usually holds a whole script's tree.
constexpr std::size_t kTreeBytesPerStep = 1536;
}  // namespace

Read<Steps> steps_from_decoded(const decoded::Steps& steps) {
    json::TreeArena scratch(kTreeBytesPerStep * (steps.size() + 1));
    return steps_from_decoded(steps, scratch);
}

Read<Steps> steps_from_decoded(const decoded::Steps& steps, json::TreeArena& scratch) {
    // The tree lives only for this read: its thousands of small containers come
    // from the arena, not from the heap one by one, and go with it.
    json::ArenaTree tree(scratch);
    return json::read_value_as<Steps>(tree.build(steps));
}

Read<Call> call_from_decoded(const decoded::Call& call) {
    return json::read_value_as<Call>(olvex::import::kvx::metadata::serialize_call(call));
}

void write_hook(json::Writer& writer, const Call* hook) {
    if (hook) json::write(writer, *hook);
    else writer.null();
}

}  // namespace kelva_assets::script
