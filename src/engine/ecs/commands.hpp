#pragma once
// Deferred world changes. Systems queue commands; the engine applies them in queue order right
// after the system ran. A failing command goes to the world's command error handler.
#include "engine/ecs/world.hpp"

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelva_engine {

// The queue of one system. Closures up to kInlineBytes live in the queue's own records; larger
// ones on the heap. The records' storage stays allocated from frame to frame.
class CommandQueue {
public:
    static constexpr std::size_t kInlineBytes = 48;

    CommandQueue() = default;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    template <class F>
    void push(F&& f) {
        using Fn = std::decay_t<F>;
        Record& r = commands_.emplace_back();
        if constexpr (sizeof(Fn) <= kInlineBytes && alignof(Fn) <= alignof(std::max_align_t) &&
                      std::is_nothrow_move_constructible_v<Fn>) {
            ::new (static_cast<void*>(r.bytes)) Fn(std::forward<F>(f));
            r.ops = &inline_ops<Fn>;
        } else {
            ::new (static_cast<void*>(r.bytes)) Fn*(new Fn(std::forward<F>(f)));
            r.ops = &heap_ops<Fn>;
        }
    }
    bool empty() const { return commands_.empty(); }
    // Applies and empties the queue; commands queued while applying run too, after the rest.
    void apply(World& world, std::string_view owner);

private:
    struct Ops {
        kelva_base::Status (*apply)(void* bytes, World& world);
        void (*relocate)(void* to, void* from);
        void (*destroy)(void* bytes);
    };
    struct Record {
        alignas(std::max_align_t) std::byte bytes[kInlineBytes];
        const Ops* ops = nullptr;

        Record() = default;
        Record(Record&& o) noexcept : ops(o.ops) {
            if (ops) ops->relocate(bytes, o.bytes);
            o.ops = nullptr;
        }
        Record& operator=(Record&&) = delete;
        ~Record() {
            if (ops) ops->destroy(bytes);
        }
    };

    template <class Fn>
    static kelva_base::Status call(Fn& f, World& world) {
        if constexpr (std::is_same_v<decltype(f(world)), kelva_base::Status>) {
            return f(world);
        } else {
            f(world);
            return {};
        }
    }
    template <class Fn>
    static constexpr Ops inline_ops{
        [](void* b, World& w) { return call(*static_cast<Fn*>(b), w); },
        [](void* to, void* from) {
            ::new (to) Fn(std::move(*static_cast<Fn*>(from)));
            static_cast<Fn*>(from)->~Fn();
        },
        [](void* b) { static_cast<Fn*>(b)->~Fn(); },
    };
    template <class Fn>
    static constexpr Ops heap_ops{
        [](void* b, World& w) { return call(**static_cast<Fn**>(b), w); },
        [](void* to, void* from) { ::new (to) Fn*(*static_cast<Fn**>(from)); },
        [](void* b) { delete *static_cast<Fn**>(b); },
    };

    std::vector<Record> commands_;
    std::vector<Record> applying_;  // the batch being applied; empty between applies
    bool busy_ = false;
};

class Commands;

// Commands for one entity.
class EntityCommands {
public:
    EntityCommands(Commands& commands, Entity entity) : commands_(&commands), entity_(entity) {}
    Entity id() const { return entity_; }

    template <class... C>
    EntityCommands& insert(C&&... components);
    template <class... C>
    EntityCommands& remove();
    // Despawns the entity and its descendants.
    void despawn();
    EntityCommands& add_child(Entity child);
    // Spawns children in call order: with_children([](ChildSpawner& c) { c.spawn(A{}); });
    template <class F>
    EntityCommands& with_children(F&& spawn_children);
    // Attaches an observer to the entity (engine/ecs/observer.hpp).
    template <class F>
    EntityCommands& observe(std::string name, F f);

private:
    Commands* commands_;
    Entity entity_;
};

class ChildSpawner {
public:
    ChildSpawner(Commands& commands, Entity parent) : commands_(&commands), parent_(parent) {}
    template <class... C>
    EntityCommands spawn(C&&... components);
    Entity parent() const { return parent_; }

private:
    Commands* commands_;
    Entity parent_;
};

class Commands {
public:
    Commands(World& world, CommandQueue& queue) : world_(&world), queue_(&queue) {}

    // The id is reserved at once; the components arrive when the commands are applied.
    template <class... C>
    EntityCommands spawn(C&&... components) {
        Entity e = world_->spawn_empty();
        EntityCommands ec(*this, e);
        if constexpr (sizeof...(C) > 0) ec.insert(std::forward<C>(components)...);
        return ec;
    }
    EntityCommands entity(Entity e) { return EntityCommands(*this, e); }

    template <class T>
    void insert_resource(T value) {
        queue([v = std::move(value)](World& w) mutable { w.insert_resource(std::move(v)); });
    }
    template <class T>
    void init_resource() {
        queue([](World& w) { w.init_resource<T>(); });
    }
    template <class T>
    void remove_resource() {
        queue([](World& w) { (void)w.remove_resource<T>(); });
    }
    template <class T>
    void write_message(T message) {
        queue([m = std::move(message)](World& w) mutable -> kelva_base::Status {
            if (!w.write_message(std::move(m)))
                return kelva_base::Error(std::string(type_name<T>()) + ": Message not initialized");
            return {};
        });
    }
    // A closure with world access; it may return a Status.
    template <class F>
    void queue(F&& f) {
        queue_->push(std::forward<F>(f));
    }

    World& world_for_reservation() { return *world_; }

private:
    World* world_;
    CommandQueue* queue_;
};

template <class... C>
EntityCommands& EntityCommands::insert(C&&... components) {
    commands_->queue([e = entity_, tup = std::make_tuple(std::decay_t<C>(std::forward<C>(components))...)](
                         World& w) mutable -> kelva_base::Status {
        return std::apply([&](auto&... c) { return w.insert(e, std::move(c)...); }, tup);
    });
    return *this;
}

template <class... C>
EntityCommands& EntityCommands::remove() {
    commands_->queue([e = entity_](World& w) -> kelva_base::Status {
        if (!w.alive(e)) return kelva_base::Error("entity " + e.to_string() + " does not exist");
        ((void)w.remove<C>(e), ...);
        return {};
    });
    return *this;
}

inline void EntityCommands::despawn() {
    commands_->queue([e = entity_](World& w) -> kelva_base::Status {
        if (!w.despawn(e)) return kelva_base::Error("entity " + e.to_string() + " does not exist");
        return {};
    });
}

inline EntityCommands& EntityCommands::add_child(Entity child) {
    commands_->queue([p = entity_, child](World& w) { return w.add_child(p, child); });
    return *this;
}

template <class F>
EntityCommands& EntityCommands::with_children(F&& spawn_children) {
    ChildSpawner spawner(*commands_, entity_);
    spawn_children(spawner);
    return *this;
}

template <class... C>
EntityCommands ChildSpawner::spawn(C&&... components) {
    EntityCommands child = commands_->spawn(std::forward<C>(components)...);
    commands_->queue([p = parent_, c = child.id()](World& w) { return w.add_child(p, c); });
    return child;
}

}  // namespace kelva_engine
