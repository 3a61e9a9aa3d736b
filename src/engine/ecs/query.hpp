#pragma once
// Queries over components.
//
//   Query<Entity, const Pos&, Mut<Vel>, const Name*, With<Player>, Without<Disabled>> q
//
// Data terms: Entity; const T& (read); Mut<T> (write; marks changed when written through);
// const T* (optional read, null when absent); std::optional<Mut<T>> (optional write); Has<T>.
// Filters: With<T>, Without<T>, Added<T>, Changed<T>, Or<filters...>. Entities carrying Disabled
// are skipped unless the query names Disabled itself. Added/Changed compare against the running
// system's last run.
#include "base/error.hpp"
#include "engine/ecs/world.hpp"

#include <optional>
#include <tuple>
#include <type_traits>

namespace kelva_engine {

// Mutable access with change detection: writing through it marks the value changed.
template <class T>
class Mut {
public:
    Mut(T* value, Tick* changed, Tick added, Tick this_run, Tick last_run)
        : value_(value), changed_(changed), added_(added), this_run_(this_run), last_run_(last_run) {}

    T& operator*() { set_changed(); return *value_; }
    T* operator->() { set_changed(); return value_; }
    T& get_mut() { set_changed(); return *value_; }
    const T& get() const { return *value_; }
    // Writes without marking the change.
    T& bypass_change_detection() { return *value_; }
    void set_changed() { *changed_ = this_run_; }
    // Assigns only when the value differs, so that an unchanged value does not count as changed.
    template <class U = T>
    bool set_if_neq(U&& v) {
        if (*value_ == v) return false;
        *value_ = std::forward<U>(v);
        set_changed();
        return true;
    }
    bool is_added() const { return added_ > last_run_; }
    bool is_changed() const { return *changed_ > last_run_; }

private:
    T* value_;
    Tick* changed_;
    Tick added_;
    Tick this_run_;
    Tick last_run_;
};

template <class T> struct With {};
template <class T> struct Without {};
template <class T> struct Added {};
template <class T> struct Changed {};
template <class... F> struct Or {};
template <class T> struct Has {};

namespace detail {

template <class Term>
struct QueryTerm;  // specialised below

template <>
struct QueryTerm<Entity> {
    static constexpr bool is_filter = false;
    using Item = Entity;
    struct State {};
    static void init(State&, World&) {}
    static StorageBase* required(const State&) { return nullptr; }
    static bool matches(const State&, Entity, const SystemTicks&) { return true; }
    static Item fetch(const State&, Entity e, const SystemTicks&) { return e; }
    template <class D> static constexpr bool names = false;
};

template <class T>
struct ComponentTermBase {
    using State = Storage<T>*;
    static void init(State& s, World& w) { s = &w.storage<T>(); }
    template <class D> static constexpr bool names = std::is_same_v<D, T>;
};

template <class T>
struct QueryTerm<const T&> : ComponentTermBase<T> {
    static constexpr bool is_filter = false;
    using Item = const T&;
    using State = Storage<T>*;
    static StorageBase* required(const State& s) { return s; }
    static bool matches(const State& s, Entity e, const SystemTicks&) { return s->contains(e.index()); }
    static Item fetch(const State& s, Entity e, const SystemTicks&) { return *s->at_dense(s->dense_of(e.index())); }
};

template <class T>
struct QueryTerm<Mut<T>> : ComponentTermBase<T> {
    static constexpr bool is_filter = false;
    using Item = Mut<T>;
    using State = Storage<T>*;
    static StorageBase* required(const State& s) { return s; }
    static bool matches(const State& s, Entity e, const SystemTicks&) { return s->contains(e.index()); }
    static Item fetch(const State& s, Entity e, const SystemTicks& t) {
        auto d = s->dense_of(e.index());
        return Mut<T>(s->at_dense(d), s->changed_ticks() + d, s->added_ticks()[d], t.this_run, t.last_run);
    }
};

template <class T>
struct QueryTerm<const T*> : ComponentTermBase<T> {
    static constexpr bool is_filter = false;
    using Item = const T*;
    using State = Storage<T>*;
    static StorageBase* required(const State&) { return nullptr; }
    static bool matches(const State&, Entity, const SystemTicks&) { return true; }
    static Item fetch(const State& s, Entity e, const SystemTicks&) { return s->get(e.index()); }
};

template <class T>
struct QueryTerm<std::optional<Mut<T>>> : ComponentTermBase<T> {
    static constexpr bool is_filter = false;
    using Item = std::optional<Mut<T>>;
    using State = Storage<T>*;
    static StorageBase* required(const State&) { return nullptr; }
    static bool matches(const State&, Entity, const SystemTicks&) { return true; }
    static Item fetch(const State& s, Entity e, const SystemTicks& t) {
        if (!s->contains(e.index())) return std::nullopt;
        return QueryTerm<Mut<T>>::fetch(s, e, t);
    }
};

template <class T>
struct QueryTerm<Has<T>> : ComponentTermBase<T> {
    static constexpr bool is_filter = false;
    using Item = bool;
    using State = Storage<T>*;
    static StorageBase* required(const State&) { return nullptr; }
    static bool matches(const State&, Entity, const SystemTicks&) { return true; }
    static Item fetch(const State& s, Entity e, const SystemTicks&) { return s->contains(e.index()); }
};

template <class T>
struct QueryTerm<With<T>> : ComponentTermBase<T> {
    static constexpr bool is_filter = true;
    using State = Storage<T>*;
    static StorageBase* required(const State& s) { return s; }
    static bool matches(const State& s, Entity e, const SystemTicks&) { return s->contains(e.index()); }
};

template <class T>
struct QueryTerm<Without<T>> : ComponentTermBase<T> {
    static constexpr bool is_filter = true;
    using State = Storage<T>*;
    static StorageBase* required(const State&) { return nullptr; }
    static bool matches(const State& s, Entity e, const SystemTicks&) { return !s->contains(e.index()); }
};

template <class T>
struct QueryTerm<Added<T>> : ComponentTermBase<T> {
    static constexpr bool is_filter = true;
    using State = Storage<T>*;
    static StorageBase* required(const State& s) { return s; }
    static bool matches(const State& s, Entity e, const SystemTicks& t) {
        return s->contains(e.index()) && t.is_newer(s->added_ticks()[s->dense_of(e.index())]);
    }
};

template <class T>
struct QueryTerm<Changed<T>> : ComponentTermBase<T> {
    static constexpr bool is_filter = true;
    using State = Storage<T>*;
    static StorageBase* required(const State& s) { return s; }
    static bool matches(const State& s, Entity e, const SystemTicks& t) {
        return s->contains(e.index()) && t.is_newer(s->changed_ticks()[s->dense_of(e.index())]);
    }
};

template <class... F>
struct QueryTerm<Or<F...>> {
    static constexpr bool is_filter = true;
    using State = std::tuple<typename QueryTerm<F>::State...>;
    static void init(State& s, World& w) {
        std::apply([&](auto&... st) { (QueryTerm<F>::init(st, w), ...); }, s);
    }
    static StorageBase* required(const State&) { return nullptr; }
    static bool matches(const State& s, Entity e, const SystemTicks& t) {
        return std::apply([&](const auto&... st) { return (QueryTerm<F>::matches(st, e, t) || ...); }, s);
    }
    template <class D> static constexpr bool names = (QueryTerm<F>::template names<D> || ...);
};

template <class... Ts> struct TypeList {};

template <class List, class... Ts> struct DataTerms;
template <class... Acc> struct DataTerms<TypeList<Acc...>> { using type = TypeList<Acc...>; };
template <class... Acc, class T, class... Rest>
struct DataTerms<TypeList<Acc...>, T, Rest...> {
    using type = typename std::conditional_t<QueryTerm<T>::is_filter, DataTerms<TypeList<Acc...>, Rest...>,
                                             DataTerms<TypeList<Acc..., T>, Rest...>>::type;
};

template <class List> struct ItemOf;
template <class T> struct ItemOf<TypeList<T>> { using type = typename QueryTerm<T>::Item; };
template <class... T> struct ItemOf<TypeList<T...>> { using type = std::tuple<typename QueryTerm<T>::Item...>; };

}  // namespace detail

// The parameter; see the top of this file.
template <class... Ts>
class Query {
    using States = std::tuple<typename detail::QueryTerm<Ts>::State...>;
    using Data = typename detail::DataTerms<detail::TypeList<>, Ts...>::type;
    static constexpr bool names_disabled = (detail::QueryTerm<Ts>::template names<Disabled> || ...);

public:
    using Item = typename detail::ItemOf<Data>::type;
    // What get() and single() hold: Item, or a pointer when Item is a lone reference.
    using Held = std::conditional_t<std::is_reference_v<Item>, std::remove_reference_t<Item>*, Item>;

    struct Shared {
        States states{};
        StorageBase* disabled = nullptr;
        std::vector<StorageBase*> required;
        World* world = nullptr;
        void init(World& w) {
            world = &w;
            std::apply([&](auto&... st) { (detail::QueryTerm<Ts>::init(st, w), ...); }, states);
            disabled = &w.storage<Disabled>();
            std::apply(
                [&](const auto&... st) {
                    ((detail::QueryTerm<Ts>::required(st) ? required.push_back(detail::QueryTerm<Ts>::required(st))
                                                          : void()),
                     ...);
                },
                states);
        }
    };

    Query(const Shared& shared, SystemTicks ticks) : s_(&shared), ticks_(ticks) {}

    bool matches(Entity e) const {
        if (!s_->world->alive(e)) return false;
        if constexpr (!names_disabled)
            if (s_->disabled->contains(e.index())) return false;
        return std::apply(
            [&](const auto&... st) { return (detail::QueryTerm<Ts>::matches(st, e, ticks_) && ...); }, s_->states);
    }

    // Calls f with the data terms of every matching entity.
    template <class F>
    void each(F&& f) const {
        const StorageBase* driver = pick_driver();
        const bool check_disabled = !names_disabled && s_->disabled->size() != 0;
        if (driver) {
            const Entity* list = driver->entities().data();
            const std::size_t n = driver->size();
            for (std::size_t i = 0; i < n; ++i) {
                const Entity e = list[i];
                if (check_disabled && s_->disabled->contains(e.index())) continue;
                if (!terms_match(e)) continue;
                call_with(f, e, Data{});
            }
        } else {
            s_->world->for_each_entity([&](Entity e) {
                if (matches_candidate(e)) call_with(f, e, Data{});
            });
        }
    }

    std::optional<Held> get(Entity e) const {
        if (!matches(e)) return std::nullopt;
        return hold(e);
    }
    bool contains(Entity e) const { return matches(e); }

    // Exactly one match, or an error saying there is none or more than one.
    kelva_base::Result<Held> single() const {
        std::optional<Entity> found;
        bool multiple = false;
        for_each_candidate([&](Entity e) {
            if (multiple || !matches_candidate(e)) return;
            if (found) multiple = true;
            else found = e;
        });
        if (multiple) return kelva_base::Error("query matched more than one entity");
        if (!found) return kelva_base::Error("query matched no entity");
        return hold(*found);
    }

    std::size_t count() const {
        std::size_t n = 0;
        for_each_candidate([&](Entity e) { n += matches_candidate(e) ? 1 : 0; });
        return n;
    }
    bool is_empty() const { return count() == 0; }

    // Matching entities in iteration order.
    std::vector<Entity> entities() const {
        std::vector<Entity> out;
        for_each_candidate([&](Entity e) { if (matches_candidate(e)) out.push_back(e); });
        return out;
    }

    // Range-for support: yields Item (a tuple when there are several data terms).
    class iterator {
    public:
        iterator(const Query* q, std::vector<Entity> list, std::size_t pos) : q_(q), list_(std::move(list)), pos_(pos) {}
        Item operator*() const { return q_->fetch(list_[pos_], Data{}); }
        iterator& operator++() { ++pos_; return *this; }
        // Only ever compared with end().
        bool operator!=(const iterator&) const { return pos_ < list_.size(); }
        bool operator==(const iterator&) const { return pos_ >= list_.size(); }
    private:
        const Query* q_;
        std::vector<Entity> list_;
        std::size_t pos_;
    };
    iterator begin() const {
        auto list = entities();
        return iterator(this, std::move(list), 0);
    }
    iterator end() const { return iterator(this, {}, 0); }

private:
    Held hold(Entity e) const {
        if constexpr (std::is_reference_v<Item>)
            return &fetch(e, Data{});
        else
            return fetch(e, Data{});
    }

    const StorageBase* pick_driver() const {
        const StorageBase* driver = nullptr;
        for (auto* r : s_->required)
            if (!driver || r->size() < driver->size()) driver = r;
        return driver;
    }

    bool terms_match(Entity e) const {
        return std::apply(
            [&](const auto&... st) { return (detail::QueryTerm<Ts>::matches(st, e, ticks_) && ...); }, s_->states);
    }

    template <class F>
    void for_each_candidate(F&& f) const {
        const StorageBase* driver = pick_driver();
        if (driver) {
            // Copy-free walk of the smallest required storage.
            const auto& list = driver->entities();
            for (std::size_t i = 0; i < list.size(); ++i) f(list[i]);
        } else {
            s_->world->for_each_entity(f);
        }
    }

    bool matches_candidate(Entity e) const {
        if constexpr (!names_disabled)
            if (s_->disabled->contains(e.index())) return false;
        return std::apply(
            [&](const auto&... st) { return (detail::QueryTerm<Ts>::matches(st, e, ticks_) && ...); }, s_->states);
    }

    template <class D>
    const typename detail::QueryTerm<D>::State& state_of() const {
        return std::get<index_of<D, Ts...>()>(s_->states);
    }
    template <class D, class First, class... Rest>
    static constexpr std::size_t index_of() {
        if constexpr (std::is_same_v<D, First>) return 0;
        else return 1 + index_of<D, Rest...>();
    }

    template <class... D>
    Item fetch(Entity e, detail::TypeList<D...>) const {
        if constexpr (sizeof...(D) == 1)
            return detail::QueryTerm<D...>::fetch(state_of<D...>(), e, ticks_);
        else
            return Item(detail::QueryTerm<D>::fetch(state_of<D>(), e, ticks_)...);
    }
    template <class F, class... D>
    void call_with(F& f, Entity e, detail::TypeList<D...>) const {
        f(detail::QueryTerm<D>::fetch(state_of<D>(), e, ticks_)...);
    }

    const Shared* s_;
    SystemTicks ticks_;
};

}  // namespace kelva_engine
