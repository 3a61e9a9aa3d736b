#include "engine/ecs/system.hpp"

#include "engine/log.hpp"

namespace kelva_engine {
namespace detail {

std::string group_member_name(std::string_view list, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        auto comma = list.find(',', start);
        if (comma == std::string_view::npos) return "?";
        start = comma + 1;
    }
    auto end = list.find(',', start);
    auto name = list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\n' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\n' || name.back() == '\t')) name.remove_suffix(1);
    return std::string(name);
}

void log_system_error(const std::string& system, const kelva_base::Error& error) {
    log_error("kelva_engine::ecs", "system {} failed: {}", system, error.chained());
}

namespace {
std::string describe(World& world, SystemId id) {
    auto& slots = world.one_shots();
    if (id.index < slots.size() && slots[id.index].registered && slots[id.index].generation == id.generation &&
        slots[id.index].system)
        return slots[id.index].system->name();
    return fmt::format("{}v{}", id.index, id.generation);
}
}  // namespace

kelva_base::Error one_shot_error(World& world, SystemId id, std::string_view what) {
    return kelva_base::Error(fmt::format("system {} {}", describe(world, id), what));
}

SystemId store_one_shot(World& world, std::unique_ptr<SystemBase> system, TypeIndex input, TypeIndex output) {
    auto& slots = world.one_shots();
    std::uint32_t index = 0;
    for (; index < slots.size(); ++index)
        if (!slots[index].registered && !slots[index].running) break;
    if (index == slots.size()) slots.push_back(World::OneShot{});
    auto& slot = slots[index];
    slot.system = std::move(system);
    slot.generation += 1;
    slot.registered = true;
    slot.running = false;
    slot.input = input;
    slot.output = output;
    return SystemId{index, slot.generation};
}

kelva_base::Result<SystemBase*> begin_one_shot(World& world, SystemId id, TypeIndex input, TypeIndex output) {
    auto& slots = world.one_shots();
    if (id.index >= slots.size() || !slots[id.index].registered || slots[id.index].generation != id.generation)
        return kelva_base::Error(fmt::format("system {}v{} not registered", id.index, id.generation));
    auto& slot = slots[id.index];
    if (slot.running) return one_shot_error(world, id, "already running");
    if (slot.input != input || slot.output != output)
        return one_shot_error(world, id, "run with another input or output type than it has");
    slot.running = true;
    // The slot vector may grow while the system runs; the system itself stays where it is.
    return slot.system.get();
}

void end_one_shot(World& world, SystemId id) {
    auto& slots = world.one_shots();
    if (id.index < slots.size() && slots[id.index].generation == id.generation) {
        slots[id.index].running = false;
        if (!slots[id.index].registered) slots[id.index].system.reset();
    }
}

std::optional<SystemId> cached_one_shot(World& world, std::uintptr_t identity) {
    for (auto& [key, id] : world.cached_systems())
        if (key == identity) return id;
    return std::nullopt;
}

void remember_cached(World& world, std::uintptr_t identity, SystemId id) {
    world.cached_systems().emplace_back(identity, id);
}

}  // namespace detail

std::string closure_name(std::string_view text) {
    // Cut the parameter list: the first '(' outside template brackets.
    int depth = 0;
    std::size_t end = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == '(' && depth == 0) {
            end = i;
            break;
        }
    }
    std::string_view head = text.substr(0, end);
    // Drop the return type: everything up to the last space outside template brackets.
    depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == ' ' && depth == 0) start = i + 1;
    }
    return std::string(head.substr(start)) + "::{{closure}}";
}

bool unregister_system(World& world, SystemId id) {
    auto& slots = world.one_shots();
    if (id.index >= slots.size() || !slots[id.index].registered || slots[id.index].generation != id.generation)
        return false;
    auto& slot = slots[id.index];
    slot.registered = false;
    // A system that unregisters itself is dropped when its run ends.
    if (!slot.running) slot.system.reset();
    auto& cached = world.cached_systems();
    for (auto it = cached.begin(); it != cached.end(); ++it)
        if (it->second == id) {
            cached.erase(it);
            break;
        }
    return true;
}

}  // namespace kelva_engine
