#pragma once
// Deferred world changes. Systems queue commands; the engine applies them in queue order right
// after the system ran. A failing command goes to the world's command error handler.
#include "engine/ecs/world.hpp"

#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelva_engine {

class CommandBase {
public:
    virtual ~CommandBase() = default;
    virtual kelva_base::Status apply(World& world) = 0;
};

template <class F>
class FnCommand final : public CommandBase {
public:
    explicit FnCommand(F f) : f_(std::move(f)) {}
    kelva_base::Status apply(World& world) override {
        if constexpr (std::is_same_v<decltype(f_(world)), kelva_base::Status>) {
            return f_(world);
        } else {
            f_(world);
            return {};
        }
    }

private:
    F f_;
};

class CommandQueue {
public:
    template <class F>
    void push(F&& f) {
        commands_.push_back(std::make_unique<FnCommand<std::decay_t<F>>>(std::forward<F>(f)));
    }
    bool empty() const { return commands_.empty(); }
    // Applies and empties the queue; commands queued while applying run too, after the rest.
    void apply(World& world, std::string_view owner);

private:
    std::vector<std::unique_ptr<CommandBase>> commands_;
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
