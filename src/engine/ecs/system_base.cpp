#include "engine/ecs/system_base.hpp"

#include "engine/log.hpp"

#include <exception>

namespace kelva_engine {

void SystemAccess::resource(TypeIndex type, std::string_view name, bool write) {
    for (auto& e : entries_) {
        if (e.type != type || (!e.write && !write)) continue;
        panic(fmt::format("system {} has conflicting access to resource {}", system_, name));
    }
    entries_.push_back(Entry{type, write});
}

void SystemBase::initialize(World& world) {
    if (world_id_ == 0) {
        init_params(world);
        world_id_ = world.id();
        ticks_.last_run = 0;
        return;
    }
    if (world_id_ != world.id()) panic("System built with a different world than the one it was added to.");
}

void SystemBase::check_world(const World& world) const {
    if (world_id_ == 0) panic("System's state was not found. Did you forget to initialize this system before running it?");
    if (world_id_ != world.id())
        panic("Encountered a mismatched World. A System cannot be used with Worlds other than the one it was initialized with.");
}

std::optional<ParamFailure> SystemBase::run(World& world, void* input, void* output) {
    if (!initialized()) initialize(world);
    check_world(world);
    if (auto failure = validate(world)) {
        if (!warned_) {
            warned_ = true;
            log_warn("kelva_engine::ecs", "system {} did not run: parameter {}: {}", name_, failure->parameter,
                     failure->message);
        }
        return failure;
    }
    // An exception escaping a body or one of its commands is a violated invariant: end through the
    // panic handler, naming the system (a command's own failure is a Status for the handler).
    try {
        run_unchecked(world, input, output);
        apply_deferred(world);
    } catch (const std::exception& e) {
        panic(fmt::format("system {} failed: {}", name_, e.what()));
    } catch (...) {
        panic(fmt::format("system {} failed: unknown exception", name_));
    }
    return std::nullopt;
}

}  // namespace kelva_engine
