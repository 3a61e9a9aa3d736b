#pragma once
// Schedules, system sets, ordering and run conditions.
//
//   schedule.add_systems(KELVA_SYSTEM(my::advance).after(&my::input).in_set(SystemSet("Motion")));
//   schedule.add_systems(chain(KELVA_SYSTEM(a), KELVA_SYSTEM(b)));       // commands applied between
//   schedule.add_systems(group(KELVA_SYSTEM(a), KELVA_SYSTEM(b)).run_if(in_state(AppState::Menu)));
//   schedule.configure_sets(configure(SystemSet("Motion")).before(SystemSet("Draw")).run_if(c));
//
// Every system is also in the set of its own function, so others order against it by naming the
// function (a closure: by passing the closure object itself). Systems run one after another in an
// order that respects the declared orderings and otherwise follows registration order; each
// system's commands are applied right after it ran. A condition on a group or set is evaluated once
// per pass; conditions given to one system are all evaluated. An ordering cycle is a start-up error
// naming the systems, as is ordering against a named set that no system is in and no configuration
// declares (a misspelt name).
#include "engine/ecs/system.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A system under its written (fully qualified) name: KELVA_SYSTEM(kelva_render::fog::apply_scene_fog)
#define KELVA_SYSTEM(fn) ::kelva_engine::system(#fn, fn)
// A run condition from a bool-returning system: KELVA_CONDITION(kelva_render::plugin::lit)
#define KELVA_CONDITION(fn) ::kelva_engine::condition(#fn, fn)

namespace kelva_engine {

struct ScheduleLabel {
    std::string name;
    bool operator==(const ScheduleLabel&) const = default;
    bool operator<(const ScheduleLabel& o) const { return name < o.name; }
};

// The frame phases.
inline const ScheduleLabel PreStartup{"PreStartup"};
inline const ScheduleLabel Startup{"Startup"};
inline const ScheduleLabel PreUpdate{"PreUpdate"};
inline const ScheduleLabel Update{"Update"};
inline const ScheduleLabel PostUpdate{"PostUpdate"};
inline const ScheduleLabel Last{"Last"};
inline const ScheduleLabel StateTransition{"StateTransition"};

// A named system set.
struct SystemSet {
    explicit SystemSet(std::string n) : name(std::move(n)) {}
    std::string name;
};

struct SetKey {
    enum Kind { Function, Named, Anonymous } kind;
    std::uintptr_t id = 0;
    std::string name;
    bool operator==(const SetKey& o) const { return kind == o.kind && id == o.id && name == o.name; }
};

namespace detail {
template <class T>
SetKey set_key_of(const T& target) {
    if constexpr (std::is_same_v<T, SystemSet>)
        return SetKey{SetKey::Named, 0, target.name};
    else
        return SetKey{SetKey::Function, identity_of(target), {}};
}
SetKey anonymous_set();
}  // namespace detail

// A run condition: a system returning bool, or a combination of conditions.
class Condition {
public:
    struct Node;
    Condition() = default;
    explicit Condition(std::shared_ptr<Node> node) : node_(std::move(node)) {}

    std::string name() const;
    // Evaluates against the world; a condition whose parameters are missing says no.
    bool evaluate(World& world) const;
    const std::shared_ptr<Node>& node() const { return node_; }

private:
    std::shared_ptr<Node> node_;
};

struct Condition::Node {
    enum Kind { Leaf, Not, And, Or } kind = Leaf;
    std::unique_ptr<SystemBase> system;
    Condition a, b;
};

template <class F>
Condition condition(std::string name, F f) {
    static_assert(std::is_same_v<typename detail::FnTraits<std::decay_t<F>>::Out, bool>,
                  "a run condition returns bool");
    auto node = std::make_shared<Condition::Node>();
    node->system = make_system(std::move(name), std::move(f));
    return Condition(std::move(node));
}
Condition operator!(Condition c);           // printed "!name"
Condition operator&&(Condition a, Condition b);  // the second is evaluated only when the first holds
Condition operator||(Condition a, Condition b);  // the second is evaluated only when the first fails

// Once: yes on the first evaluation, no afterwards.
Condition run_once();

template <class T>
Condition resource_exists() {
    return condition(fmt::format("kelva_engine::resource_exists<{}>", type_name<T>()),
                     [](std::optional<Res<T>> r) { return r.has_value(); });
}
template <class T>
Condition resource_added() {
    return condition(fmt::format("kelva_engine::resource_added<{}>", type_name<T>()),
                     [](std::optional<Res<T>> r) { return r && r->is_added(); });
}
template <class T>
Condition resource_changed() {
    return condition(fmt::format("kelva_engine::resource_changed<{}>", type_name<T>()),
                     [](std::optional<Res<T>> r) { return r && r->is_changed(); });
}

// Exists and changed since the condition last ran (absent: no).
template <class T>
Condition resource_exists_and_changed() {
    return condition(fmt::format("kelva_engine::resource_exists_and_changed<{}>", type_name<T>()),
                     [](std::optional<Res<T>> r) { return r && r->is_changed(); });
}
// Messages of T written since the condition last looked (each is counted once).
template <class T>
Condition on_message() {
    return condition(fmt::format("kelva_engine::on_message<{}>", type_name<T>()), [](MessageReader<T> r) {
        bool any = !r.is_empty();
        r.clear();
        return any;
    });
}

// One or more systems with their sets, orderings and conditions.
class SystemConfigs {
public:
    SystemConfigs() = default;
    explicit SystemConfigs(std::unique_ptr<SystemBase> system) : system_(std::move(system)) {}

    SystemConfigs&& in_set(SystemSet set) && { sets_.push_back(detail::set_key_of(set)); return std::move(*this); }
    template <class T>
    SystemConfigs&& before(const T& target) && { before_.push_back(detail::set_key_of(target)); return std::move(*this); }
    template <class T>
    SystemConfigs&& after(const T& target) && { after_.push_back(detail::set_key_of(target)); return std::move(*this); }
    SystemConfigs&& run_if(Condition c) && { conditions_.push_back(std::move(c)); return std::move(*this); }
    // Orders the members one after the other.
    SystemConfigs&& chain() && { chained_ = true; return std::move(*this); }

    void add_member(SystemConfigs member) { members_.push_back(std::move(member)); }

private:
    friend class Schedule;
    std::unique_ptr<SystemBase> system_;  // a leaf, or a group when null
    std::vector<SystemConfigs> members_;
    bool chained_ = false;
    std::vector<SetKey> sets_;
    std::vector<SetKey> before_;
    std::vector<SetKey> after_;
    std::vector<Condition> conditions_;
};

template <class F>
SystemConfigs system(std::string name, F f) {
    return SystemConfigs(make_system(std::move(name), std::move(f)));
}

template <class... C>
SystemConfigs group(C&&... configs) {
    SystemConfigs g;
    (g.add_member(std::forward<C>(configs)), ...);
    return g;
}

template <class... C>
SystemConfigs chain(C&&... configs) {
    return group(std::forward<C>(configs)...).chain();
}

// The configuration of a named set within one schedule.
class SetConfig {
public:
    explicit SetConfig(SystemSet set) : key_(detail::set_key_of(set)) {}
    SetConfig&& in_set(SystemSet set) && { parents_.push_back(detail::set_key_of(set)); return std::move(*this); }
    template <class T>
    SetConfig&& before(const T& target) && { before_.push_back(detail::set_key_of(target)); return std::move(*this); }
    template <class T>
    SetConfig&& after(const T& target) && { after_.push_back(detail::set_key_of(target)); return std::move(*this); }
    SetConfig&& run_if(Condition c) && { conditions_.push_back(std::move(c)); return std::move(*this); }

private:
    friend class Schedule;
    SetKey key_;
    std::vector<SetKey> parents_;
    std::vector<SetKey> before_;
    std::vector<SetKey> after_;
    std::vector<Condition> conditions_;
};
inline SetConfig configure(SystemSet set) { return SetConfig(std::move(set)); }

class Schedule {
public:
    explicit Schedule(ScheduleLabel label) : label_(std::move(label)) {}
    ~Schedule();
    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;

    const ScheduleLabel& label() const { return label_; }
    void add_systems(SystemConfigs configs);
    void configure_sets(SetConfig config);

    // Orders the systems; a cycle is an error naming the systems in it.
    kelva_base::Status initialize(World& world);
    // Runs one pass (initializing first if needed; an ordering error is fatal).
    void run(World& world);

    // System names in execution order (after initialize).
    std::vector<std::string> system_names() const;
    std::size_t system_count() const { return nodes_.size(); }

private:
    struct Node {
        std::unique_ptr<SystemBase> system;
        std::vector<int> sets;  // direct sets, expanded to all ancestors when built
    };
    struct SetInfo {
        SetKey key;
        std::vector<Condition> conditions;
        std::vector<int> parents;
        bool declared = false;  // a system is in it or a configuration names it
    };
    int set_id(const SetKey& key);
    int declared_set_id(const SetKey& key);
    void add(SystemConfigs& configs, const std::vector<int>& inherited);

    ScheduleLabel label_;
    std::vector<Node> nodes_;
    std::vector<SetInfo> sets_;
    std::vector<std::pair<int, int>> orderings_;  // set a before set b
    std::vector<int> order_;
    std::vector<std::vector<int>> node_sets_;  // all sets of each node, conditions first checked in this order
    std::vector<signed char> set_result_;
    bool dirty_ = true;
    bool running_ = false;
};

// The schedules of a world, created on first use; kept as a resource.
class Schedules {
public:
    Schedule& get_or_create(const ScheduleLabel& label);
    Schedule* get(const ScheduleLabel& label);
    bool contains(const ScheduleLabel& label) const { return map_.count(label) != 0; }

private:
    std::map<ScheduleLabel, std::unique_ptr<Schedule>> map_;
};

// Runs the schedule if it exists; returns whether it did.
bool run_schedule(World& world, const ScheduleLabel& label);

}  // namespace kelva_engine
