#include "engine/ecs/world.hpp"

#include "engine/ecs/system_base.hpp"
#include "engine/log.hpp"

#include <algorithm>
#include <atomic>

namespace kelva_engine {

namespace {
std::uint64_t next_world_id() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}
}  // namespace

void StorageBase::changed_during_walk(const char* what) const {
    panic(fmt::format("component {} {} an entity while a query walks its storage", name_, what));
}

World::World() : id_(next_world_id()) {}

World::~World() {
    one_shots_.clear();
    for (auto& slot : resources_)
        if (slot && slot->ptr) slot->destroy(slot->ptr);
}

Entity World::spawn_empty() {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(metas_.size());
        metas_.push_back(Meta{});
    }
    metas_[index].alive = true;
    ++live_count_;
    return Entity(index, metas_[index].generation);
}

kelva_base::Error World::missing_entity(Entity e) {
    return kelva_base::Error("entity " + e.to_string() + " does not exist");
}

void World::missing_resource(std::string_view name) {
    panic(fmt::format("resource {} does not exist", name));
}

void World::detach_from_parent(Entity child) {
    auto* link = get<ChildOf>(child);
    if (!link) return;
    Entity parent = link->parent;
    if (auto* children = get_mut<Children>(parent)) {
        auto& list = children->list;
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
    }
    (void)remove<ChildOf>(child);
}

bool World::despawn(Entity root) {
    if (!alive(root)) return false;
    detach_from_parent(root);
    // Collect the subtree without recursion: a deep hierarchy must not exhaust the stack.
    std::vector<Entity> order;
    std::vector<Entity> stack{root};
    while (!stack.empty()) {
        Entity e = stack.back();
        stack.pop_back();
        if (!alive(e)) continue;
        order.push_back(e);
        if (auto* c = get<Children>(e))
            for (auto it = c->list.rbegin(); it != c->list.rend(); ++it) stack.push_back(*it);
    }
    std::vector<Entity> orphans;
    for (Entity e : order) unlink_observers(e, orphans);
    for (Entity e : order) {
        if (!alive(e)) continue;
        for (StorageBase* s : storage_list_) s->erase(e);
        auto& meta = metas_[e.index()];
        meta.alive = false;
        meta.generation = meta.generation == UINT32_MAX ? 1 : meta.generation + 1;
        free_.push_back(e.index());
        --live_count_;
    }
    for (Entity o : orphans) (void)despawn(o);
    return true;
}

void World::unlink_observers(Entity e, std::vector<Entity>& orphans) {
    if (const auto* by = get<ObservedBy>(e)) {
        for (Entity o : by->observers) {
            auto* observer = get_mut<Observer>(o);
            if (!observer) continue;
            std::erase(observer->watching, e);
            if (observer->watching.empty()) orphans.push_back(o);
        }
    }
    if (const auto* observer = get<Observer>(e)) {
        for (Entity t : observer->watching)
            if (auto* by = get_mut<ObservedBy>(t)) std::erase(by->observers, e);
    }
}

kelva_base::Status World::add_child(Entity parent, Entity child) {
    auto* c = get<Children>(parent);
    return insert_child(parent, c ? c->list.size() : 0, child);
}

kelva_base::Status World::insert_child(Entity parent, std::size_t position, Entity child) {
    if (!alive(parent)) return missing_entity(parent);
    if (!alive(child)) return missing_entity(child);
    if (parent == child) return kelva_base::Error("entity " + child.to_string() + " cannot be its own child");
    // Refuse a link that would make the child an ancestor of itself.
    for (auto p = std::optional<Entity>(parent); p; p = this->parent(*p))
        if (*p == child)
            return kelva_base::Error("entity " + child.to_string() + " is an ancestor of " + parent.to_string());
    detach_from_parent(child);
    if (!has<Children>(parent)) storage<Children>().insert(parent, Children{}, change_tick_);
    auto& list = get_mut<Children>(parent)->list;
    position = std::min(position, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), child);
    storage<ChildOf>().insert(child, ChildOf{parent}, change_tick_);
    return {};
}

void World::remove_parent(Entity child) {
    if (alive(child)) detach_from_parent(child);
}

std::optional<Entity> World::parent(Entity e) const {
    if (auto* link = get<ChildOf>(e)) return link->parent;
    return std::nullopt;
}

std::vector<Entity> World::children(Entity e) const {
    if (auto* c = get<Children>(e)) return c->list;
    return {};
}

void World::update_messages() {
    for (auto* update : message_updaters_) update(*this);
    for (StorageBase* s : storage_list_) s->update_removed();
}

void World::report_command_error(const kelva_base::Error& error, std::string_view system) {
    if (command_error_handler_) {
        command_error_handler_(error, system);
        return;
    }
    log_warn("kelva_engine::ecs", "command of {} failed: {}", system, error.chained());
}

}  // namespace kelva_engine
