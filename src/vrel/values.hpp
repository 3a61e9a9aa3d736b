#pragma once
// What a running script computes with: integers, actor references and texts.
#include <cstdint>
#include <string>
#include <variant>

#include "base/error.hpp"

namespace kelva_vrel {

// Opaque to the script machine: stored, copied, compared and handed to the host.
struct ActorReference {
    std::uint64_t generation = 0;
    std::uint64_t index = 0;
    bool operator==(const ActorReference&) const = default;
};

// A variable's or property's content.
using ScriptValue = std::variant<std::int32_t, ActorReference>;

// The result of evaluating a program value; what native calls receive.
using ScriptOperand = std::variant<std::int32_t, ActorReference, std::string>;

// The resolved target of an object selector.
struct ObjectRef {
    enum class Kind : std::uint8_t { Me, Player, Camera, Named, Actor };
    Kind kind = Kind::Me;
    std::string name;      // Named
    ActorReference actor;  // Actor
    bool operator==(const ObjectRef&) const = default;
};

kelva_base::Result<std::int32_t> value_as_integer(const ScriptOperand& operand);
kelva_base::Result<ActorReference> value_as_actor(const ScriptOperand& operand);

inline constexpr const char* kActorAsInteger = "actor reference cannot be used as an integer";

}  // namespace kelva_vrel
