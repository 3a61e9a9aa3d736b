#pragma once
// Entity observers: systems attached to an entity that run when an event is triggered on it.
//
//   Entity shot = world.spawn(Screenshot{});
//   observe(world, shot, "game::keep", [](On<ScreenshotCaptured> captured, Commands commands) { ... });
//   commands.spawn(Screenshot{}).observe("game::keep", keep);      // the same, queued
//   trigger(world, shot, ScreenshotCaptured{...});                  // runs them now
//
// An observer's first parameter is On<E>, the rest are ordinary system parameters; its commands
// are applied right after it ran, so a later observer of the same trigger sees them. A trigger
// runs the target's observers of E once each, in the order they were attached. Events stay on
// their target: they do not travel to parents or children. An observer is an entity of its own
// (carrying Observer); despawning the target despawns its observers, and despawning an observer
// detaches it.
#include "engine/ecs/commands.hpp"
#include "engine/ecs/system.hpp"

#include <memory>
#include <string>
#include <type_traits>

namespace kelva_engine {

// The event an observer runs for, and the entity it was triggered on.
template <class E>
class On {
public:
    On(const E& event, Entity target) : event_(&event), target_(target) {}
    const E& event() const { return *event_; }
    const E& operator*() const { return *event_; }
    const E* operator->() const { return event_; }
    Entity entity() const { return target_; }

private:
    const E* event_;
    Entity target_;
};

namespace detail {

struct ObserverInput {
    const void* event;
    Entity target;
};

template <class T> struct EventOf { using type = void; };
template <class E> struct EventOf<On<E>> { using type = E; };
template <class L> struct FirstEvent { using type = void; };
template <class A, class... R> struct FirstEvent<TypeList<A, R...>> {
    using type = typename EventOf<std::remove_cvref_t<A>>::type;
};

Entity attach_observer(World& world, Entity target, TypeIndex event, std::unique_ptr<SystemBase> system);
void trigger_erased(World& world, Entity target, TypeIndex event, const void* payload);

}  // namespace detail

template <class E>
struct Param<On<E>> : detail::ParamDefaults {
    static constexpr bool beside_world = true;
    struct State {};
    static void init(State&, World&, SystemAccess&) {}
    static On<E> fetch(State&, SystemContext& c) {
        const auto* in = static_cast<const detail::ObserverInput*>(c.input);
        return On<E>(*static_cast<const E*>(in->event), in->target);
    }
};

// Attaches an observer to a live target; the observer's entity, or an error naming the target.
template <class F>
kelva_base::Result<Entity> observe(World& world, Entity target, std::string name, F f) {
    using Fn = std::decay_t<F>;
    using E = typename detail::FirstEvent<typename detail::FnTraits<Fn>::Args>::type;
    static_assert(!std::is_void_v<E>, "an observer's first parameter is On<Event>");
    if (!world.alive(target)) return kelva_base::Error("entity " + target.to_string() + " does not exist");
    return detail::attach_observer(world, target, type_index<E>(), make_system(std::move(name), std::move(f)));
}

// Runs the target's observers of E, in the order attached; a target without any is no error.
template <class E>
void trigger(World& world, Entity target, const E& event) {
    detail::trigger_erased(world, target, type_index<E>(), &event);
}

template <class F>
EntityCommands& EntityCommands::observe(std::string name, F f) {
    commands_->queue([e = entity_, name = std::move(name), f = std::move(f)](World& w) mutable -> kelva_base::Status {
        auto attached = kelva_engine::observe(w, e, std::move(name), std::move(f));
        if (!attached) return std::move(attached).error();
        return {};
    });
    return *this;
}

}  // namespace kelva_engine
