#pragma once
// Objects, places and values of a running script. Nothing here records a
// failure in the instance; the interpreter does.
#include "vrel/host.hpp"

namespace kelva_vrel {

kelva_base::Result<ObjectRef> resolve_object(const ProgramInstance& instance, const Object& object);
kelva_base::Result<ScriptValue> read_place(ProgramInstance& instance, const Place& place, GlobalFlags flags,
                                           ScriptHost& host);
// A failed write leaves the place unchanged.
kelva_base::Status write_place(ProgramInstance& instance, const Place& place, const ScriptValue& value,
                               GlobalFlags flags, ScriptHost& host);
kelva_base::Result<ScriptOperand> evaluate_value(ProgramInstance& instance, const Value& value, GlobalFlags flags,
                                                 ScriptHost& host, const std::vector<std::string>& strings);

}  // namespace kelva_vrel
