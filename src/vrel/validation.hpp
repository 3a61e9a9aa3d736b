#pragma once
// Checks a program must pass before it is stored or run, and the checks of its
// calls against the script definition. The first failure is returned.
#include <cstddef>

#include "base/error.hpp"
#include "vrel/definition.hpp"
#include "vrel/program.hpp"

namespace kelva_vrel {

kelva_base::Status validate_program(const Program& program);

// The inner checks, shared with the definition checks.
kelva_base::Status validate_call(const Program& program, const Call& call);
kelva_base::Status validate_place(std::size_t variable_count, std::size_t string_count, const Place& place);
kelva_base::Status validate_value(const Program& program, const Value& value);

kelva_base::Status validate_declarations(const Program& program, const Definition& definition);
kelva_base::Status validate_native_hook(const Program& program, const Call& hook, const Definition& definition);

}  // namespace kelva_vrel
