#pragma once
// The world: entities, their components, resources, message queues and the hierarchy.
// A World belongs to the main thread: nothing in it is synchronised, so other threads (task
// pools, named threads) hand their results back through channels instead of touching it.
#include "base/error.hpp"
#include "engine/ecs/entity.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/type_info.hpp"
#include "engine/ecs_fwd.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelva_engine {

using Tick = std::uint64_t;

// The time a system last ran and the tick of the present run; changes newer than last_run count.
struct SystemTicks {
    Tick last_run = 0;
    Tick this_run = 0;
    bool is_newer(Tick t) const { return t > last_run; }
};

// A readable name for an entity.
struct Name {
    std::string value;
    bool operator==(const Name&) const = default;
};

// Hierarchy links; keep them consistent through World's hierarchy functions or commands.
struct ChildOf {
    Entity parent;
};
struct Children {
    std::vector<Entity> list;
};

// Marks an entity that queries skip unless they ask for Disabled themselves.
struct Disabled {};

class SystemBase;

// Observer links (see observer.hpp), kept consistent by observe() and despawn: an observer is an
// entity of its own, watching one or more targets; despawning its last target despawns it.
struct Observer {
    TypeIndex event = 0;
    std::vector<Entity> watching;
    std::shared_ptr<SystemBase> system;
};
// On a target: its observers, in the order they were attached.
struct ObservedBy {
    std::vector<Entity> observers;
};

// Type-erased sparse-set storage of one component type.
class StorageBase {
public:
    explicit StorageBase(std::string_view name) : name_(name) {}
    virtual ~StorageBase() = default;

    std::string_view name() const { return name_; }
    bool contains(std::uint32_t index) const { return index < sparse_.size() && sparse_[index] != 0; }
    std::uint32_t dense_of(std::uint32_t index) const { return sparse_[index] - 1; }
    // The slot of the entity's component, if it has one.
    bool find(std::uint32_t index, std::uint32_t& dense) const {
        if (index >= sparse_.size()) return false;
        std::uint32_t v = sparse_[index];
        dense = v - 1;
        return v != 0;
    }
    std::size_t size() const { return entities_.size(); }
    const std::vector<Entity>& entities() const { return entities_; }
    const std::uint32_t* sparse_data() const { return sparse_.data(); }
    std::size_t sparse_size() const { return sparse_.size(); }

    // A query walking this storage holds references into it: adding or removing a slot then would
    // leave them dangling, so it is a fatal error instead.
    void begin_walk() { ++walkers_; }
    void end_walk() { --walkers_; }
    Tick* added_ticks() { return added_.data(); }
    Tick* changed_ticks() { return changed_.data(); }

    // Drops the component of the entity (if any), recording the removal.
    virtual bool erase(Entity e) = 0;
    // Copies nothing: used by despawn and removal bookkeeping.
    virtual void update_removed() = 0;

protected:
    void check_not_walked(const char* what) const {
        if (walkers_ != 0) [[unlikely]]
            changed_during_walk(what);
    }
    [[noreturn]] void changed_during_walk(const char* what) const;

    std::uint32_t push_slot(Entity e, Tick tick) {
        if (sparse_.size() <= e.index()) sparse_.resize(e.index() + 1, 0);
        entities_.push_back(e);
        added_.push_back(tick);
        changed_.push_back(tick);
        auto dense = static_cast<std::uint32_t>(entities_.size() - 1);
        sparse_[e.index()] = dense + 1;
        return dense;
    }
    // Swap-removes slot `dense`: the last slot moves into it.
    void pop_slot(std::uint32_t dense) {
        std::uint32_t last = static_cast<std::uint32_t>(entities_.size() - 1);
        sparse_[entities_[dense].index()] = 0;
        if (dense != last) {
            entities_[dense] = entities_[last];
            added_[dense] = added_[last];
            changed_[dense] = changed_[last];
            sparse_[entities_[dense].index()] = dense + 1;
        }
        entities_.pop_back();
        added_.pop_back();
        changed_.pop_back();
    }

    std::string_view name_;
    std::vector<std::uint32_t> sparse_;
    std::vector<Entity> entities_;
    std::vector<Tick> added_;
    std::vector<Tick> changed_;
    std::uint32_t walkers_ = 0;
};

template <class T>
class Storage final : public StorageBase {
public:
    Storage() : StorageBase(type_name<T>()) {}

    T* get(std::uint32_t index) { return contains(index) ? &values_[dense_of(index)] : nullptr; }
    T* at_dense(std::uint32_t dense) { return &values_[dense]; }
    T* values() { return values_.data(); }

    // Inserts or replaces; a replacement counts as a change, not an addition.
    T& insert(Entity e, T value, Tick tick) {
        if (contains(e.index())) {
            auto d = dense_of(e.index());
            values_[d] = std::move(value);
            changed_[d] = tick;
            return values_[d];
        }
        check_not_walked("added to");
        values_.push_back(std::move(value));
        push_slot(e, tick);
        return values_.back();
    }

    std::optional<T> take(Entity e) {
        if (!contains(e.index())) return std::nullopt;
        check_not_walked("removed from");
        auto d = dense_of(e.index());
        std::optional<T> out(std::move(values_[d]));
        if (d + 1 != values_.size()) values_[d] = std::move(values_.back());
        values_.pop_back();
        pop_slot(d);
        removed_.write(e);
        return out;
    }

    bool erase(Entity e) override { return take(e).has_value(); }
    void update_removed() override { removed_.update(); }
    Messages<Entity>& removed() { return removed_; }

private:
    std::vector<T> values_;
    Messages<Entity> removed_;
};

// Handles a command that failed when applied; the default logs it as a warning.
using CommandErrorHandler = std::function<void(const kelva_base::Error& error, std::string_view system)>;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- entities
    Entity spawn_empty();
    template <class... C>
    Entity spawn(C&&... components) {
        Entity e = spawn_empty();
        (insert_one(e, std::forward<C>(components)), ...);
        return e;
    }
    bool alive(Entity e) const {
        return e.index() < metas_.size() && metas_[e.index()].alive && metas_[e.index()].generation == e.generation();
    }
    // Despawns the entity and all its descendants; detaches it from its parent. False if not alive.
    bool despawn(Entity e);
    std::size_t entity_count() const { return live_count_; }
    // Entity slots in use or free; entity_at(i) is the live entity in slot i, if any.
    std::uint32_t entity_slots() const { return static_cast<std::uint32_t>(metas_.size()); }
    bool entity_at(std::uint32_t i, Entity& out) const {
        if (!metas_[i].alive) return false;
        out = Entity(i, metas_[i].generation);
        return true;
    }
    template <class F>
    void for_each_entity(F&& f) const {
        // Bounded by the entities there are now: a visit may reserve more ids (Commands::spawn),
        // and those must not extend the walk.
        const auto n = static_cast<std::uint32_t>(metas_.size());
        for (std::uint32_t i = 0; i < n; ++i)
            if (metas_[i].alive) f(Entity(i, metas_[i].generation));
    }

    // --- components
    template <class... C>
    kelva_base::Status insert(Entity e, C&&... components) {
        if (!alive(e)) return missing_entity(e);
        (insert_one(e, std::forward<C>(components)), ...);
        return {};
    }
    template <class T>
    std::optional<T> remove(Entity e) {
        if (!alive(e)) return std::nullopt;
        if (auto* s = storage_if<T>()) return s->take(e);
        return std::nullopt;
    }
    template <class T>
    bool has(Entity e) const {
        if (!alive(e)) return false;
        auto* s = storage_if<T>();
        return s && s->contains(e.index());
    }
    template <class T>
    const T* get(Entity e) const {
        if (!alive(e)) return nullptr;
        auto* s = storage_if<T>();
        return s ? s->get(e.index()) : nullptr;
    }
    // Mutable access marks the component changed.
    template <class T>
    T* get_mut(Entity e) {
        if (!alive(e)) return nullptr;
        auto* s = storage_if<T>();
        if (!s || !s->contains(e.index())) return nullptr;
        auto d = s->dense_of(e.index());
        s->changed_ticks()[d] = change_tick_;
        return s->at_dense(d);
    }
    void disable(Entity e) { (void)insert(e, Disabled{}); }
    void enable(Entity e) { (void)remove<Disabled>(e); }

    // --- hierarchy (children keep their order)
    kelva_base::Status add_child(Entity parent, Entity child);
    kelva_base::Status insert_child(Entity parent, std::size_t position, Entity child);
    // Detaches the child from its parent, keeping it alive.
    void remove_parent(Entity child);
    std::optional<Entity> parent(Entity e) const;
    std::vector<Entity> children(Entity e) const;

    // --- resources
    template <class T>
    void insert_resource(T value) {
        auto& slot = resource_slot(type_index<T>());
        if (slot.ptr) {
            *static_cast<T*>(slot.ptr) = std::move(value);
            slot.changed = change_tick_;
            return;
        }
        slot.ptr = new T(std::move(value));
        slot.destroy = [](void* p) { delete static_cast<T*>(p); };
        slot.name = type_name<T>();
        slot.added = slot.changed = change_tick_;
    }
    // Inserts a default value only when the resource is absent.
    template <class T>
    void init_resource() {
        if (!contains_resource<T>()) insert_resource(T{});
    }
    template <class T>
    std::optional<T> remove_resource() {
        auto i = type_index<T>();
        if (i >= resources_.size() || !resources_[i] || !resources_[i]->ptr) return std::nullopt;
        auto& slot = *resources_[i];
        std::optional<T> out(std::move(*static_cast<T*>(slot.ptr)));
        slot.destroy(slot.ptr);
        slot.ptr = nullptr;
        return out;
    }
    template <class T>
    bool contains_resource() const {
        auto i = type_index<T>();
        return i < resources_.size() && resources_[i] && resources_[i]->ptr;
    }
    template <class T>
    const T* get_resource() const {
        auto i = type_index<T>();
        return i < resources_.size() && resources_[i] ? static_cast<const T*>(resources_[i]->ptr) : nullptr;
    }
    // Mutable access marks the resource changed (with the tick of the run in progress).
    template <class T>
    T* get_resource_mut() {
        auto i = type_index<T>();
        if (i >= resources_.size() || !resources_[i] || !resources_[i]->ptr) return nullptr;
        resources_[i]->changed = change_tick_;
        return static_cast<T*>(resources_[i]->ptr);
    }
    // The resource, which must exist (a missing one is a fatal error naming the type). The mutable
    // form marks it changed; read through a const World to leave it unmarked.
    template <class T>
    T& resource() {
        T* r = get_resource_mut<T>();
        if (!r) missing_resource(type_name<T>());
        return *r;
    }
    template <class T>
    const T& resource() const {
        const T* r = get_resource<T>();
        if (!r) missing_resource(type_name<T>());
        return *r;
    }

    // --- messages
    template <class T>
    void add_message() {
        if (contains_resource<Messages<T>>()) return;
        insert_resource(Messages<T>{});
        message_updaters_.push_back(
            [](World& w) { if (auto* m = w.get_resource_mut_untracked<Messages<T>>()) m->update(); });
    }
    // Returns false when the message type is not registered.
    template <class T>
    bool write_message(T message) {
        auto* m = get_resource_mut<Messages<T>>();
        if (!m) return false;
        m->write(std::move(message));
        return true;
    }
    // Swaps every message queue's buffers; done once at the start of each frame.
    void update_messages();

    // --- change ticks
    // Every write stamps this tick: inside a system run it is the run's own tick, so that the system
    // does not see its own writes as changes later.
    Tick change_tick() const { return change_tick_; }
    // Starts a system run: returns the run's tick, which the world's tick now is.
    Tick begin_run() { return ++change_tick_; }
    // Ends a run: returns the last tick it wrote with (a run nested in it may have moved the tick)
    // and moves the world's tick past it, so that later writes count as new to the system.
    Tick end_run() { return change_tick_++; }

    // --- command failures
    void set_command_error_handler(CommandErrorHandler handler) { command_error_handler_ = std::move(handler); }
    void report_command_error(const kelva_base::Error& error, std::string_view system);

    // --- internals used by system parameters
    struct ResourceSlot {
        void* ptr = nullptr;
        void (*destroy)(void*) = nullptr;
        Tick added = 0;
        Tick changed = 0;
        std::string_view name;
    };
    ResourceSlot& resource_slot(TypeIndex index) {
        if (index >= resources_.size()) resources_.resize(index + 1);
        if (!resources_[index]) resources_[index] = std::make_unique<ResourceSlot>();
        return *resources_[index];
    }
    template <class T>
    T* get_resource_mut_untracked() {
        auto i = type_index<T>();
        return i < resources_.size() && resources_[i] ? static_cast<T*>(resources_[i]->ptr) : nullptr;
    }
    template <class T>
    Storage<T>& storage() {
        auto i = type_index<T>();
        if (i >= storages_.size()) storages_.resize(i + 1);
        if (!storages_[i]) {
            auto s = std::make_unique<Storage<T>>();
            storage_list_.push_back(s.get());
            storages_[i] = std::move(s);
        }
        return static_cast<Storage<T>&>(*storages_[i]);
    }
    template <class T>
    Storage<T>* storage_if() const {
        auto i = type_index<T>();
        return i < storages_.size() ? static_cast<Storage<T>*>(storages_[i].get()) : nullptr;
    }

    // One-shot systems live in the world; see system.hpp for registering and running them.
    struct OneShot {
        std::unique_ptr<SystemBase> system;
        std::uint32_t generation = 0;
        bool registered = false;
        bool running = false;
        TypeIndex input = 0;
        TypeIndex output = 0;
    };
    std::vector<OneShot>& one_shots() { return one_shots_; }
    std::vector<std::pair<std::uintptr_t, SystemId>>& cached_systems() { return cached_systems_; }

    std::uint64_t id() const { return id_; }

private:
    template <class C>
    void insert_one(Entity e, C&& component) {
        using T = std::decay_t<C>;
        storage<T>().insert(e, std::forward<C>(component), change_tick_);
    }
    static kelva_base::Error missing_entity(Entity e);
    [[noreturn]] static void missing_resource(std::string_view name);
    void detach_from_parent(Entity child);
    // Before e goes: unlinks it from its observers and targets; observers left watching nothing
    // are added to `orphans`.
    void unlink_observers(Entity e, std::vector<Entity>& orphans);

    struct Meta {
        std::uint32_t generation = 1;
        bool alive = false;
    };
    std::vector<Meta> metas_;
    std::vector<std::uint32_t> free_;
    std::size_t live_count_ = 0;
    std::vector<std::unique_ptr<StorageBase>> storages_;
    std::vector<StorageBase*> storage_list_;
    std::vector<std::unique_ptr<ResourceSlot>> resources_;
    std::vector<void (*)(World&)> message_updaters_;
    Tick change_tick_ = 1;
    CommandErrorHandler command_error_handler_;
    std::vector<OneShot> one_shots_;
    std::vector<std::pair<std::uintptr_t, SystemId>> cached_systems_;
    std::uint64_t id_;
};

}  // namespace kelva_engine
