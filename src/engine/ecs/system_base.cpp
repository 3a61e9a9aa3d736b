#include "engine/ecs/system_base.hpp"

#include "engine/log.hpp"

#include <algorithm>
#include <exception>

namespace kelva_engine {

void SystemAccess::add(std::vector<Entry>& entries, TypeIndex type, std::string_view kind, std::string_view name,
                       bool write) {
    for (auto& e : entries) {
        if (e.type != type || (!e.write && !write)) continue;
        panic(fmt::format("system {} has conflicting access to {} {}", system_, kind, name));
    }
    entries.push_back(Entry{type, write});
}

void SystemAccess::resource(TypeIndex type, std::string_view name, bool write) {
    add(resources_, type, "resource", name, write);
}

void SystemAccess::query(const std::vector<detail::TermAccess>& terms) {
    // Merge the terms per component first: a filter beside a data term of the same component is one
    // access, two data terms of which one writes are two aliasing ones.
    struct Merged {
        TypeIndex type;
        std::string_view name;
        int data = 0;
        bool write = false;
    };
    std::vector<Merged> merged;
    for (const auto& t : terms) {
        auto it = std::find_if(merged.begin(), merged.end(), [&](const Merged& m) { return m.type == t.type; });
        if (it == merged.end()) it = merged.insert(merged.end(), Merged{t.type, t.name});
        if (t.use == detail::TermUse::Filter) continue;
        it->data += 1;
        it->write = it->write || t.use == detail::TermUse::Write;
        if (it->data > 1 && it->write)
            panic(fmt::format("system {} has conflicting access to component {}", system_, t.name));
    }
    for (const auto& m : merged) add(components_, m.type, "component", m.name, m.write);
}

void refuse_beside_world(const std::string& system, std::string_view parameter) {
    panic(fmt::format("system {} takes World& and {}: beside World& a system may take only Local and In", system,
                      parameter));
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
