#include "engine/ecs/schedule.hpp"

#include "engine/log.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <queue>

namespace kelva_engine {

namespace detail {
SetKey anonymous_set() {
    static std::atomic<std::uintptr_t> next{1};
    return SetKey{SetKey::Anonymous, next.fetch_add(1), {}};
}
}  // namespace detail

// ---- conditions

std::string Condition::name() const {
    if (!node_) return "<none>";
    switch (node_->kind) {
        case Node::Leaf: return node_->system->name();
        case Node::Not: return "!" + node_->a.name();
        case Node::And: return node_->a.name() + " && " + node_->b.name();
        case Node::Or: return node_->a.name() + " || " + node_->b.name();
    }
    return "?";
}

bool Condition::evaluate(World& world) const {
    if (!node_) return true;
    switch (node_->kind) {
        case Node::Leaf: {
            std::optional<bool> out;
            if (node_->system->run(world, nullptr, &out)) return false;
            return out.value_or(false);
        }
        case Node::Not: return !node_->a.evaluate(world);
        case Node::And: return node_->a.evaluate(world) && node_->b.evaluate(world);
        case Node::Or: return node_->a.evaluate(world) || node_->b.evaluate(world);
    }
    return false;
}

Condition operator!(Condition c) {
    auto node = std::make_shared<Condition::Node>();
    node->kind = Condition::Node::Not;
    node->a = std::move(c);
    return Condition(std::move(node));
}

Condition operator&&(Condition a, Condition b) {
    auto node = std::make_shared<Condition::Node>();
    node->kind = Condition::Node::And;
    node->a = std::move(a);
    node->b = std::move(b);
    return Condition(std::move(node));
}

Condition operator||(Condition a, Condition b) {
    auto node = std::make_shared<Condition::Node>();
    node->kind = Condition::Node::Or;
    node->a = std::move(a);
    node->b = std::move(b);
    return Condition(std::move(node));
}

Condition run_once() {
    return condition("kelva_engine::run_once", [](Local<bool> done) {
        if (*done) return false;
        *done = true;
        return true;
    });
}

// ---- schedule

Schedule::~Schedule() = default;

int Schedule::set_id(const SetKey& key) {
    for (std::size_t i = 0; i < sets_.size(); ++i)
        if (sets_[i].key == key) return static_cast<int>(i);
    sets_.push_back(SetInfo{key, {}, {}});
    return static_cast<int>(sets_.size() - 1);
}

int Schedule::declared_set_id(const SetKey& key) {
    int id = set_id(key);
    sets_[id].declared = true;
    return id;
}

void Schedule::add(SystemConfigs& c, const std::vector<int>& inherited) {
    // Each config gets a set of its own so that its orderings and conditions apply to it alone.
    int own = set_id(detail::anonymous_set());
    for (auto& cond : c.conditions_) sets_[own].conditions.push_back(std::move(cond));
    // set_id may grow sets_: look the parent up before touching an element.
    for (auto& s : c.sets_) {
        int parent = declared_set_id(s);
        sets_[own].parents.push_back(parent);
    }
    for (auto& b : c.before_) orderings_.emplace_back(own, set_id(b));
    for (auto& a : c.after_) orderings_.emplace_back(set_id(a), own);
    std::vector<int> mine = inherited;
    mine.push_back(own);
    if (c.system_) {
        Node node;
        mine.push_back(set_id(SetKey{SetKey::Function, c.system_->identity(), {}}));
        node.system = std::move(c.system_);
        node.sets = std::move(mine);
        nodes_.push_back(std::move(node));
        return;
    }
    int previous = -1;
    for (auto& member : c.members_) {
        std::vector<int> inner = mine;
        int link = -1;
        if (c.chained_) {
            link = set_id(detail::anonymous_set());
            inner.push_back(link);
            if (previous >= 0) orderings_.emplace_back(previous, link);
        }
        add(member, inner);
        previous = link;
    }
}

void Schedule::add_systems(SystemConfigs configs) {
    if (running_) panic(fmt::format("systems added to schedule {} while it runs", label_.name));
    add(configs, {});
    dirty_ = true;
}

void Schedule::configure_sets(SetConfig config) {
    if (running_) panic(fmt::format("sets configured in schedule {} while it runs", label_.name));
    int id = declared_set_id(config.key_);
    for (auto& p : config.parents_) {
        int parent = declared_set_id(p);
        sets_[id].parents.push_back(parent);
    }
    for (auto& b : config.before_) orderings_.emplace_back(id, set_id(b));
    for (auto& a : config.after_) orderings_.emplace_back(set_id(a), id);
    for (auto& cond : config.conditions_) sets_[id].conditions.push_back(std::move(cond));
    dirty_ = true;
}

kelva_base::Status Schedule::initialize(World& world) {
    if (!dirty_) return {};
    for (const auto& set : sets_)
        if (set.key.kind == SetKey::Named && !set.declared)
            return kelva_base::Error(fmt::format(
                "schedule {} orders against set {}, which no system is in and no configuration declares", label_.name,
                set.key.name));
    const std::size_t n = nodes_.size();
    // All sets of each node, parents included, without repeats.
    node_sets_.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<int> stack(nodes_[i].sets.rbegin(), nodes_[i].sets.rend());
        std::vector<char> seen(sets_.size(), 0);
        while (!stack.empty()) {
            int s = stack.back();
            stack.pop_back();
            if (seen[s]) continue;
            seen[s] = 1;
            node_sets_[i].push_back(s);
            for (auto it = sets_[s].parents.rbegin(); it != sets_[s].parents.rend(); ++it) stack.push_back(*it);
        }
    }
    std::vector<std::vector<int>> members(sets_.size());
    for (std::size_t i = 0; i < n; ++i)
        for (int s : node_sets_[i]) members[s].push_back(static_cast<int>(i));

    // An ordering reaches through sets that hold no system: A before (empty) B before C orders
    // A's systems before C's, as it would if B held one.
    std::vector<std::vector<int>> later_sets(sets_.size());
    for (auto [a, b] : orderings_) later_sets[a].push_back(b);
    std::vector<std::vector<int>> edges(n);
    std::vector<int> indegree(n, 0);
    std::vector<char> visited(sets_.size(), 0);
    std::vector<int> touched, pending;
    for (auto [a, b] : orderings_) {
        if (members[a].empty()) continue;  // its predecessors walk through it
        pending.assign(1, b);
        while (!pending.empty()) {
            const int s = pending.back();
            pending.pop_back();
            if (visited[s]) continue;
            visited[s] = 1;
            touched.push_back(s);
            if (members[s].empty()) {
                pending.insert(pending.end(), later_sets[s].begin(), later_sets[s].end());
                continue;
            }
            for (int x : members[a])
                for (int y : members[s]) {
                    edges[x].push_back(y);
                    ++indegree[y];
                }
        }
        for (int t : touched) visited[t] = 0;
        touched.clear();
    }

    std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
    for (std::size_t i = 0; i < n; ++i)
        if (indegree[i] == 0) ready.push(static_cast<int>(i));
    std::vector<int> order;
    std::vector<int> deg = indegree;
    while (!ready.empty()) {
        int x = ready.top();
        ready.pop();
        order.push_back(x);
        for (int y : edges[x])
            if (--deg[y] == 0) ready.push(y);
    }
    if (order.size() != n) {
        // Find one cycle among the nodes left over and name its systems.
        std::vector<int> state(n, 0), parent(n, -1);
        std::vector<int> cycle;
        for (std::size_t start = 0; start < n && cycle.empty(); ++start) {
            if (deg[start] == 0 || state[start] != 0) continue;
            std::vector<std::pair<int, std::size_t>> stack{{static_cast<int>(start), 0}};
            state[start] = 1;
            while (!stack.empty() && cycle.empty()) {
                auto& [x, next] = stack.back();
                if (next < edges[x].size()) {
                    int y = edges[x][next++];
                    if (deg[y] == 0) continue;
                    if (state[y] == 1) {
                        cycle.push_back(y);
                        for (auto it = stack.rbegin(); it != stack.rend() && it->first != y; ++it)
                            cycle.push_back(it->first);
                        std::reverse(cycle.begin() + 1, cycle.end());
                        cycle.push_back(y);
                    } else if (state[y] == 0) {
                        state[y] = 1;
                        stack.emplace_back(y, 0);
                    }
                } else {
                    state[x] = 2;
                    stack.pop_back();
                }
            }
        }
        std::string text;
        for (std::size_t i = 0; i < cycle.size(); ++i) {
            if (i) text += " -> ";
            text += nodes_[cycle[i]].system->name();
        }
        return kelva_base::Error(fmt::format("schedule {} has an ordering cycle: {}", label_.name, text));
    }
    order_ = std::move(order);
    set_result_.assign(sets_.size(), -1);
    for (auto& node : nodes_) node.system->initialize(world);
    dirty_ = false;
    return {};
}

void Schedule::run(World& world) {
    if (dirty_) {
        auto status = initialize(world);
        if (!status.ok()) panic(status.error().chained());
    }
    if (running_) panic(fmt::format("schedule {} run while it is running", label_.name));
    running_ = true;
    std::fill(set_result_.begin(), set_result_.end(), static_cast<signed char>(-1));
    for (int i : order_) {
        Node& node = nodes_[i];
        bool go = true;
        for (int s : node_sets_[i]) {
            auto& info = sets_[s];
            if (info.conditions.empty()) continue;
            if (set_result_[s] < 0) {
                bool all = true;
                for (auto& c : info.conditions) all = c.evaluate(world) && all;
                set_result_[s] = all ? 1 : 0;
            }
            if (set_result_[s] == 0) {
                go = false;
                break;
            }
        }
        if (!go) continue;
        node.system->run(world);
    }
    running_ = false;
}

std::vector<std::string> Schedule::system_names() const {
    std::vector<std::string> out;
    for (int i : order_) out.push_back(nodes_[i].system->name());
    return out;
}

Schedule& Schedules::get_or_create(const ScheduleLabel& label) {
    auto& slot = map_[label];
    if (!slot) slot = std::make_unique<Schedule>(label);
    return *slot;
}

Schedule* Schedules::get(const ScheduleLabel& label) {
    auto it = map_.find(label);
    return it == map_.end() ? nullptr : it->second.get();
}

bool run_schedule(World& world, const ScheduleLabel& label) {
    auto* schedules = world.get_resource_mut_untracked<Schedules>();
    if (!schedules) return false;
    auto* schedule = schedules->get(label);
    if (!schedule) return false;
    schedule->run(world);
    return true;
}

}  // namespace kelva_engine
