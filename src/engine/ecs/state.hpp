#pragma once
// Finite state machines over an enum-like value S.
//
//   app.init_state<AppState>();                     // State<AppState>{AppState{}} + NextState
//   ResMut<NextState<AppState>> next; next->set(AppState::Menu);
//   app.add_systems(OnEnter(AppState::Menu), KELVA_SYSTEM(menu::setup));
//   .run_if(in_state(AppState::InGame))
//   commands.spawn(DespawnOnExit<AppState>{AppState::Menu});   // removed when Menu is left
//
// In the frame's transition phase a pending value different from the current one runs the exit
// schedule of the old value, then the transition schedule, then the enter schedule of the new one,
// after writing a StateTransitionEvent<S>. The commands of each schedule are applied before the
// next one runs.
#include "engine/ecs/schedule.hpp"

#include <optional>
#include <string>

namespace kelva_engine {

template <class S>
class State {
public:
    explicit State(S value) : value_(value) {}
    const S& get() const { return value_; }
    bool operator==(const S& v) const { return value_ == v; }

    // Used by the transition step; systems request changes through NextState.
    void replace_for_transition(S value) { value_ = value; }

private:
    S value_;
};

template <class S>
class NextState {
public:
    void set(S value) { pending_ = value; }
    void reset() { pending_.reset(); }
    const std::optional<S>& pending() const { return pending_; }
    std::optional<S> take() {
        auto v = pending_;
        pending_.reset();
        return v;
    }

private:
    std::optional<S> pending_;
};

template <class S>
struct StateTransitionEvent {
    std::optional<S> exited;
    std::optional<S> entered;
};

template <class S>
struct DespawnOnExit {
    S state;
};
template <class S>
struct DespawnOnEnter {
    S state;
};

namespace detail {
template <class S>
std::string state_label(std::string_view kind, S value) {
    return fmt::format("{}({}#{})", kind, type_name<S>(), static_cast<long long>(value));
}
}  // namespace detail

template <class S>
ScheduleLabel OnEnter(S value) {
    return ScheduleLabel{detail::state_label("OnEnter", value)};
}
template <class S>
ScheduleLabel OnExit(S value) {
    return ScheduleLabel{detail::state_label("OnExit", value)};
}
template <class S>
ScheduleLabel OnTransition(S from, S to) {
    return ScheduleLabel{detail::state_label("OnTransition", from) + detail::state_label("->", to)};
}

// True while the state exists and equals `value`.
template <class S>
Condition in_state(S value) {
    return condition(fmt::format("kelva_engine::in_state<{}>", type_name<S>()),
                     [value](std::optional<Res<State<S>>> s) { return s && (*s)->get() == value; });
}

namespace detail {
template <class S, class Marker>
void despawn_scoped(World& world, S value) {
    std::vector<Entity> doomed;
    if (auto* storage = world.storage_if<Marker>())
        for (Entity e : storage->entities())
            if (storage->get(e.index())->state == value) doomed.push_back(e);
    for (Entity e : doomed) world.despawn(e);
}
}  // namespace detail

// The transition step of one state type (an exclusive system in the transition phase).
template <class S>
void apply_state_transition(World& world, Local<bool> entered_initial) {
    auto* current = world.get_resource_mut_untracked<State<S>>();
    auto* next = world.get_resource_mut_untracked<NextState<S>>();
    if (!current) return;
    if (!*entered_initial) {
        *entered_initial = true;
        S initial = current->get();
        world.write_message(StateTransitionEvent<S>{std::nullopt, initial});
        detail::despawn_scoped<S, DespawnOnEnter<S>>(world, initial);
        run_schedule(world, OnEnter(initial));
    }
    if (!next) return;
    auto target = next->take();
    if (!target || current->get() == *target) return;
    S old = current->get();
    world.write_message(StateTransitionEvent<S>{old, *target});
    run_schedule(world, OnExit(old));
    detail::despawn_scoped<S, DespawnOnExit<S>>(world, old);
    run_schedule(world, OnTransition(old, *target));
    world.get_resource_mut<State<S>>()->replace_for_transition(*target);
    detail::despawn_scoped<S, DespawnOnEnter<S>>(world, *target);
    run_schedule(world, OnEnter(*target));
}

}  // namespace kelva_engine
