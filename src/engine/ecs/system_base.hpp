#pragma once
// What the scheduler and the one-shot runner know of a system, whatever its parameters.
#include "engine/ecs/commands.hpp"
#include "engine/ecs/world.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelva_engine {

// A parameter that cannot be fetched: the system's body does not run.
struct ParamFailure {
    std::string parameter;  // the parameter's type, or "Group::member"
    std::string message;    // "Resource does not exist", "Message not initialized"
};

// The resources and components a system's parameters read and write; two handles of which one
// writes are a set-up error (fatal), as is writing one through two handles. Within one query a
// filter may name the component a data term writes.
class SystemAccess {
public:
    explicit SystemAccess(const std::string& system) : system_(system) {}
    void resource(TypeIndex type, std::string_view name, bool write);
    void query(const std::vector<detail::TermAccess>& terms);

private:
    struct Entry {
        TypeIndex type;
        bool write;
    };
    void add(std::vector<Entry>& entries, TypeIndex type, std::string_view kind, std::string_view name, bool write);
    const std::string& system_;
    std::vector<Entry> resources_;
    std::vector<Entry> components_;
};

// A system taking World& has the whole world to itself: any other parameter but Local and In
// would alias it. Fatal, naming the system and the parameter.
[[noreturn]] void refuse_beside_world(const std::string& system, std::string_view parameter);

class SystemBase {
public:
    SystemBase(std::string name, std::uintptr_t identity) : name_(std::move(name)), identity_(identity) {}
    virtual ~SystemBase() = default;

    const std::string& name() const { return name_; }
    // The identity of the function behind the system: its own ordering set.
    std::uintptr_t identity() const { return identity_; }

    // Prepares the parameters against a world, once; a second world is a fatal error.
    void initialize(World& world);
    bool initialized() const { return world_id_ != 0; }

    virtual std::optional<ParamFailure> validate(World& world) = 0;
    // Runs the body; `input` points at the input value (or is null), `output` at an
    // std::optional<Out> (or is null for systems returning nothing).
    virtual void run_unchecked(World& world, void* input, void* output) = 0;

    void apply_deferred(World& world) { commands_.apply(world, name_); }

    // Validates, warns once on failure (the body is skipped and the last-run tick kept), runs
    // and applies the commands. Returns the failure, if any.
    std::optional<ParamFailure> run(World& world, void* input = nullptr, void* output = nullptr);

    SystemTicks& ticks() { return ticks_; }
    const SystemTicks& ticks() const { return ticks_; }
    CommandQueue& command_queue() { return commands_; }

protected:
    virtual void init_params(World& world) = 0;
    void check_world(const World& world) const;

    std::string name_;
    std::uintptr_t identity_;
    std::uint64_t world_id_ = 0;
    SystemTicks ticks_;
    CommandQueue commands_;
    bool warned_ = false;
};

}  // namespace kelva_engine
