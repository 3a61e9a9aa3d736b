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

#include <array>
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

inline constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

// Each term probes an entity once (finding its slot in the term's storage) and then fetches from
// that slot, so a matching entity costs one sparse lookup per term.
template <class Term>
struct QueryTerm;  // specialised below

template <>
struct QueryTerm<Entity> {
    static constexpr bool is_filter = false;
    using Item = Entity;
    struct State {};
    static void init(State&, World&) {}
    static StorageBase* required(const State&) { return nullptr; }
    static bool probe(const State&, Entity, const SystemTicks&, std::uint32_t&) { return true; }
    static bool matches(const State&, Entity, const SystemTicks&) { return true; }
    static Item fetch_at(const State&, Entity e, std::uint32_t, const SystemTicks&) { return e; }
    template <class D> static constexpr bool names = false;
};

template <class T>
struct ComponentTermBase {
    using State = Storage<T>*;
    static void init(State& s, World& w) { s = &w.storage<T>(); }
    template <class D> static constexpr bool names = std::is_same_v<D, T>;
    static bool find(const State& s, Entity e, std::uint32_t& d) { return s->find(e.index(), d); }
};

// Required terms: the entity must have the component.
template <class T>
struct RequiredTerm : ComponentTermBase<T> {
    using State = Storage<T>*;
    static StorageBase* required(const State& s) { return s; }
    static bool probe(const State& s, Entity e, const SystemTicks&, std::uint32_t& d) { return s->find(e.index(), d); }
    static bool matches(const State& s, Entity e, const SystemTicks&) { return s->contains(e.index()); }
};

// Optional terms: always match; the slot is kAbsent when the component is missing.
template <class T>
struct OptionalTerm : ComponentTermBase<T> {
    using State = Storage<T>*;
    static StorageBase* required(const State&) { return nullptr; }
    static bool probe(const State& s, Entity e, const SystemTicks&, std::uint32_t& d) {
        if (!s->find(e.index(), d)) d = kAbsent;
        return true;
    }
    static bool matches(const State&, Entity, const SystemTicks&) { return true; }
};

template <class T>
struct QueryTerm<const T&> : RequiredTerm<T> {
    static constexpr bool is_filter = false;
    using Item = const T&;
    static Item fetch_at(Storage<T>* s, Entity, std::uint32_t d, const SystemTicks&) { return *s->at_dense(d); }
};

template <class T>
struct QueryTerm<Mut<T>> : RequiredTerm<T> {
    static constexpr bool is_filter = false;
    using Item = Mut<T>;
    static Item fetch_at(Storage<T>* s, Entity, std::uint32_t d, const SystemTicks& t) {
        return Mut<T>(s->at_dense(d), s->changed_ticks() + d, s->added_ticks()[d], t.this_run, t.last_run);
    }
};

template <class T>
struct QueryTerm<const T*> : OptionalTerm<T> {
    static constexpr bool is_filter = false;
    using Item = const T*;
    static Item fetch_at(Storage<T>* s, Entity, std::uint32_t d, const SystemTicks&) {
        return d == kAbsent ? nullptr : s->at_dense(d);
    }
};

template <class T>
struct QueryTerm<std::optional<Mut<T>>> : OptionalTerm<T> {
    static constexpr bool is_filter = false;
    using Item = std::optional<Mut<T>>;
    static Item fetch_at(Storage<T>* s, Entity e, std::uint32_t d, const SystemTicks& t) {
        if (d == kAbsent) return std::nullopt;
        return QueryTerm<Mut<T>>::fetch_at(s, e, d, t);
    }
};

template <class T>
struct QueryTerm<Has<T>> : OptionalTerm<T> {
    static constexpr bool is_filter = false;
    using Item = bool;
    static Item fetch_at(Storage<T>*, Entity, std::uint32_t d, const SystemTicks&) { return d != kAbsent; }
};

template <class T>
struct QueryTerm<With<T>> : RequiredTerm<T> {
    static constexpr bool is_filter = true;
};

template <class T>
struct QueryTerm<Without<T>> : ComponentTermBase<T> {
    static constexpr bool is_filter = true;
    using State = Storage<T>*;
    static StorageBase* required(const State&) { return nullptr; }
    static bool matches(const State& s, Entity e, const SystemTicks&) { return !s->contains(e.index()); }
    static bool probe(const State& s, Entity e, const SystemTicks& t, std::uint32_t&) { return matches(s, e, t); }
};

template <class T>
struct QueryTerm<Added<T>> : ComponentTermBase<T> {
    static constexpr bool is_filter = true;
    using State = Storage<T>*;
    static StorageBase* required(const State& s) { return s; }
    static bool probe(const State& s, Entity e, const SystemTicks& t, std::uint32_t& d) {
        return s->find(e.index(), d) && t.is_newer(s->added_ticks()[d]);
    }
    static bool matches(const State& s, Entity e, const SystemTicks& t) {
        std::uint32_t d;
        return probe(s, e, t, d);
    }
};

template <class T>
struct QueryTerm<Changed<T>> : ComponentTermBase<T> {
    static constexpr bool is_filter = true;
    using State = Storage<T>*;
    static StorageBase* required(const State& s) { return s; }
    static bool probe(const State& s, Entity e, const SystemTicks& t, std::uint32_t& d) {
        return s->find(e.index(), d) && t.is_newer(s->changed_ticks()[d]);
    }
    static bool matches(const State& s, Entity e, const SystemTicks& t) {
        std::uint32_t d;
        return probe(s, e, t, d);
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
    static bool probe(const State& s, Entity e, const SystemTicks& t, std::uint32_t&) { return matches(s, e, t); }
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
    using Slots = std::array<std::uint32_t, sizeof...(Ts)>;
    using Seq = std::index_sequence_for<Ts...>;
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
        Slots slots{};
        return s_->world->alive(e) && probe(e, slots);
    }
    bool contains(Entity e) const { return matches(e); }

    // Calls f with the data terms of every matching entity.
    template <class F>
    void each(F&& f) const {
        Slots slots{};
        if (const StorageBase* driver = pick_driver()) {
            const Entity* list = driver->entities().data();
            const std::size_t n = driver->size();
            for (std::size_t i = 0; i < n; ++i)
                if (probe(list[i], slots)) call_at(f, list[i], slots, Seq{});
        } else {
            s_->world->for_each_entity([&](Entity e) {
                if (probe(e, slots)) call_at(f, e, slots, Seq{});
            });
        }
    }

    std::optional<Held> get(Entity e) const {
        Slots slots{};
        if (!s_->world->alive(e) || !probe(e, slots)) return std::nullopt;
        return hold(e, slots);
    }

    // Exactly one match, or an error saying there is none or more than one.
    kelva_base::Result<Held> single() const {
        std::optional<Entity> found;
        bool multiple = false;
        Slots slots{};
        for_each_candidate([&](Entity e) {
            if (multiple || !probe(e, slots)) return;
            if (found) multiple = true;
            else found = e;
        });
        if (multiple) return kelva_base::Error("query matched more than one entity");
        if (!found) return kelva_base::Error("query matched no entity");
        probe(*found, slots);
        return hold(*found, slots);
    }

    std::size_t count() const {
        std::size_t n = 0;
        Slots slots{};
        for_each_candidate([&](Entity e) { n += probe(e, slots) ? 1 : 0; });
        return n;
    }
    bool is_empty() const { return count() == 0; }

    // Matching entities in iteration order.
    std::vector<Entity> entities() const {
        std::vector<Entity> out;
        Slots slots{};
        for_each_candidate([&](Entity e) {
            if (probe(e, slots)) out.push_back(e);
        });
        return out;
    }

    // Range-for support: yields Item (a tuple when there are several data terms).
    class iterator {
    public:
        iterator(const Query* q, std::vector<Entity> list, std::size_t pos) : q_(q), list_(std::move(list)), pos_(pos) {}
        Item operator*() const {
            Slots slots{};
            q_->probe(list_[pos_], slots);
            return q_->fetch(list_[pos_], slots);
        }
        iterator& operator++() { ++pos_; return *this; }
        // Only ever compared with end().
        bool operator!=(const iterator&) const { return pos_ < list_.size(); }
        bool operator==(const iterator&) const { return pos_ >= list_.size(); }
    private:
        const Query* q_;
        std::vector<Entity> list_;
        std::size_t pos_;
    };
    iterator begin() const { return iterator(this, entities(), 0); }
    iterator end() const { return iterator(this, {}, 0); }

private:
    const StorageBase* pick_driver() const {
        const StorageBase* driver = nullptr;
        for (auto* r : s_->required)
            if (!driver || r->size() < driver->size()) driver = r;
        return driver;
    }

    template <class F>
    void for_each_candidate(F&& f) const {
        if (const StorageBase* driver = pick_driver()) {
            const Entity* list = driver->entities().data();
            const std::size_t n = driver->size();
            for (std::size_t i = 0; i < n; ++i) f(list[i]);
        } else {
            s_->world->for_each_entity(f);
        }
    }

    bool probe(Entity e, Slots& slots) const {
        if constexpr (!names_disabled)
            if (s_->disabled->size() != 0 && s_->disabled->contains(e.index())) return false;
        return probe_all(e, slots, Seq{});
    }
    template <std::size_t... I>
    bool probe_all(Entity e, Slots& slots, std::index_sequence<I...>) const {
        return (detail::QueryTerm<Ts>::probe(std::get<I>(s_->states), e, ticks_, slots[I]) && ...);
    }

    template <std::size_t I, class T>
    auto part(Entity e, const Slots& slots) const {
        if constexpr (detail::QueryTerm<T>::is_filter)
            return std::tuple<>();
        else
            return std::tuple<typename detail::QueryTerm<T>::Item>(
                detail::QueryTerm<T>::fetch_at(std::get<I>(s_->states), e, slots[I], ticks_));
    }
    template <class F, std::size_t... I>
    void call_at(F& f, Entity e, const Slots& slots, std::index_sequence<I...>) const {
        std::apply(f, std::tuple_cat(part<I, Ts>(e, slots)...));
    }
    template <std::size_t... I>
    Item fetch_seq(Entity e, const Slots& slots, std::index_sequence<I...>) const {
        auto parts = std::tuple_cat(part<I, Ts>(e, slots)...);
        if constexpr (std::tuple_size_v<decltype(parts)> == 1)
            return std::get<0>(std::move(parts));
        else
            return Item(std::move(parts));
    }
    Item fetch(Entity e, const Slots& slots) const { return fetch_seq(e, slots, Seq{}); }
    Held hold(Entity e, const Slots& slots) const {
        if constexpr (std::is_reference_v<Item>)
            return &fetch(e, slots);
        else
            return fetch(e, slots);
    }

    const Shared* s_;
    SystemTicks ticks_;
};

}  // namespace kelva_engine
