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
//
// A walk (each() or a range-for) starts at the smallest storage the query requires and probes the
// others per entity (an entity disabled during a walk may still be visited by it). While it runs,
// adding or removing a component the query reads or requires is a fatal error: the walk holds
// references into those storages. A system names each component once if it writes it: two terms
// or queries of which one writes the same component are refused when the system is initialised.
#include "base/error.hpp"
#include "engine/ecs/world.hpp"

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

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

// A storage's arrays as raw pointers, taken once per walk; the walk guard keeps them valid.
template <class T>
struct StorageView {
    T* values = nullptr;
    Tick* added = nullptr;
    Tick* changed = nullptr;
    const std::uint32_t* sparse = nullptr;
    std::size_t sparse_size = 0;

    StorageView() = default;
    explicit StorageView(Storage<T>* s)
        : values(s->values()), added(s->added_ticks()), changed(s->changed_ticks()), sparse(s->sparse_data()),
          sparse_size(s->sparse_size()) {}
    bool find(std::uint32_t index, std::uint32_t& dense) const {
        if (index >= sparse_size) return false;
        const std::uint32_t v = sparse[index];
        dense = v - 1;
        return v != 0;
    }
};

// Each term probes an entity once (finding its slot in the term's storage) and then fetches from that
// slot; the term the walk starts from takes the slot from the loop counter instead.
//   State: what the system keeps; View: what a walk reads (hoisted pointers, or the storage itself
//   for terms whose storage a walk may see change); can_drive: the term requires its component.
template <class Term>
struct QueryTerm;  // specialised below

template <>
struct QueryTerm<Entity> {
    static constexpr bool is_filter = false;
    static constexpr bool can_drive = false;
    using Item = Entity;
    struct State {};
    struct View {};
    static void init(State&, World&) {}
    static View view(const State&) { return {}; }
    static StorageBase* driver(const State&) { return nullptr; }
    static StorageBase* guarded(const State&) { return nullptr; }
    static bool probe(const View&, Entity, const SystemTicks&, std::uint32_t&) { return true; }
    static Item fetch(const View&, Entity e, std::uint32_t, const SystemTicks&) { return e; }
    static void access(std::vector<TermAccess>&) {}
    template <class D> static constexpr bool names = false;
};

template <class T>
struct ComponentTerm {
    using State = Storage<T>*;
    using View = StorageView<T>;
    static void init(State& s, World& w) { s = &w.storage<T>(); }
    static View view(const State& s) { return View(s); }
    static StorageBase* guarded(const State& s) { return s; }
    template <class D> static constexpr bool names = std::is_same_v<D, T>;
    static void add_access(std::vector<TermAccess>& out, TermUse use) {
        out.push_back(TermAccess{type_index<T>(), type_name<T>(), use});
    }
};

// Required terms: the entity must have the component.
template <class T>
struct RequiredTerm : ComponentTerm<T> {
    static constexpr bool can_drive = true;
    static StorageBase* driver(Storage<T>* s) { return s; }
    static bool probe(const StorageView<T>& v, Entity e, const SystemTicks&, std::uint32_t& d) {
        return v.find(e.index(), d);
    }
    static bool probe_at(const StorageView<T>&, std::uint32_t i, const SystemTicks&, std::uint32_t& d) {
        d = i;
        return true;
    }
    static bool matches(Storage<T>* s, Entity e, const SystemTicks&) { return s->contains(e.index()); }
};

// Optional terms: always match; the slot is kAbsent when the component is missing.
template <class T>
struct OptionalTerm : ComponentTerm<T> {
    static constexpr bool can_drive = false;
    static StorageBase* driver(Storage<T>*) { return nullptr; }
    static bool probe(const StorageView<T>& v, Entity e, const SystemTicks&, std::uint32_t& d) {
        if (!v.find(e.index(), d)) d = kAbsent;
        return true;
    }
};

template <class T>
struct QueryTerm<const T&> : RequiredTerm<T> {
    static constexpr bool is_filter = false;
    using Item = const T&;
    static Item fetch(const StorageView<T>& v, Entity, std::uint32_t d, const SystemTicks&) { return v.values[d]; }
    static void access(std::vector<TermAccess>& out) { ComponentTerm<T>::add_access(out, TermUse::Read); }
};

template <class T>
struct QueryTerm<Mut<T>> : RequiredTerm<T> {
    static constexpr bool is_filter = false;
    using Item = Mut<T>;
    static Item fetch(const StorageView<T>& v, Entity, std::uint32_t d, const SystemTicks& t) {
        return Mut<T>(v.values + d, v.changed + d, v.added[d], t.this_run, t.last_run);
    }
    static void access(std::vector<TermAccess>& out) { ComponentTerm<T>::add_access(out, TermUse::Write); }
};

template <class T>
struct QueryTerm<const T*> : OptionalTerm<T> {
    static constexpr bool is_filter = false;
    using Item = const T*;
    static Item fetch(const StorageView<T>& v, Entity, std::uint32_t d, const SystemTicks&) {
        return d == kAbsent ? nullptr : v.values + d;
    }
    static void access(std::vector<TermAccess>& out) { ComponentTerm<T>::add_access(out, TermUse::Read); }
};

template <class T>
struct QueryTerm<std::optional<Mut<T>>> : OptionalTerm<T> {
    static constexpr bool is_filter = false;
    using Item = std::optional<Mut<T>>;
    static Item fetch(const StorageView<T>& v, Entity e, std::uint32_t d, const SystemTicks& t) {
        if (d == kAbsent) return std::nullopt;
        return QueryTerm<Mut<T>>::fetch(v, e, d, t);
    }
    static void access(std::vector<TermAccess>& out) { ComponentTerm<T>::add_access(out, TermUse::Write); }
};

template <class T>
struct QueryTerm<Has<T>> : OptionalTerm<T> {
    static constexpr bool is_filter = false;
    using Item = bool;
    static Item fetch(const StorageView<T>&, Entity, std::uint32_t d, const SystemTicks&) { return d != kAbsent; }
    static void access(std::vector<TermAccess>&) {}
};

template <class T>
struct QueryTerm<With<T>> : RequiredTerm<T> {
    static constexpr bool is_filter = true;
    static void access(std::vector<TermAccess>&) {}
};

// Read through the storage itself: a walk must stay safe when the callback adds the component
// elsewhere (marking entities done is what Without is for).
template <class T>
struct QueryTerm<Without<T>> {
    static constexpr bool is_filter = true;
    static constexpr bool can_drive = false;
    using State = Storage<T>*;
    using View = Storage<T>*;
    static void init(State& s, World& w) { s = &w.storage<T>(); }
    static View view(const State& s) { return s; }
    static StorageBase* driver(const State&) { return nullptr; }
    static StorageBase* guarded(const State&) { return nullptr; }
    static bool matches(Storage<T>* s, Entity e, const SystemTicks&) { return !s->contains(e.index()); }
    static bool probe(Storage<T>* s, Entity e, const SystemTicks& t, std::uint32_t&) { return matches(s, e, t); }
    static void access(std::vector<TermAccess>&) {}
    template <class D> static constexpr bool names = std::is_same_v<D, T>;
};

template <class T, bool AddedTicks>
struct TickTerm : ComponentTerm<T> {
    static constexpr bool is_filter = true;
    static constexpr bool can_drive = true;
    static StorageBase* driver(Storage<T>* s) { return s; }
    static const Tick* ticks_of(const StorageView<T>& v) { return AddedTicks ? v.added : v.changed; }
    static bool probe(const StorageView<T>& v, Entity e, const SystemTicks& t, std::uint32_t& d) {
        return v.find(e.index(), d) && t.is_newer(ticks_of(v)[d]);
    }
    static bool probe_at(const StorageView<T>& v, std::uint32_t i, const SystemTicks& t, std::uint32_t& d) {
        d = i;
        return t.is_newer(ticks_of(v)[i]);
    }
    static bool matches(Storage<T>* s, Entity e, const SystemTicks& t) {
        std::uint32_t d;
        return probe(StorageView<T>(s), e, t, d);
    }
    static void access(std::vector<TermAccess>& out) { ComponentTerm<T>::add_access(out, TermUse::Filter); }
};

template <class T>
struct QueryTerm<Added<T>> : TickTerm<T, true> {};
template <class T>
struct QueryTerm<Changed<T>> : TickTerm<T, false> {};

template <class... F>
struct QueryTerm<Or<F...>> {
    static constexpr bool is_filter = true;
    static constexpr bool can_drive = false;
    using State = std::tuple<typename QueryTerm<F>::State...>;
    using View = const State*;
    static void init(State& s, World& w) {
        std::apply([&](auto&... st) { (QueryTerm<F>::init(st, w), ...); }, s);
    }
    static View view(const State& s) { return &s; }
    static StorageBase* driver(const State&) { return nullptr; }
    static StorageBase* guarded(const State&) { return nullptr; }
    static bool matches(const State& s, Entity e, const SystemTicks& t) {
        return std::apply([&](const auto&... st) { return (QueryTerm<F>::matches(st, e, t) || ...); }, s);
    }
    static bool probe(View s, Entity e, const SystemTicks& t, std::uint32_t&) { return matches(*s, e, t); }
    static void access(std::vector<TermAccess>& out) { (QueryTerm<F>::access(out), ...); }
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
    using Terms = std::tuple<Ts...>;
    template <std::size_t I>
    using Term = detail::QueryTerm<std::tuple_element_t<I, Terms>>;
    using States = std::tuple<typename detail::QueryTerm<Ts>::State...>;
    using Views = std::tuple<typename detail::QueryTerm<Ts>::View...>;
    using Data = typename detail::DataTerms<detail::TypeList<>, Ts...>::type;
    using Slots = std::array<std::uint32_t, sizeof...(Ts)>;
    using Seq = std::index_sequence_for<Ts...>;
    static constexpr bool names_disabled = (detail::QueryTerm<Ts>::template names<Disabled> || ...);
    static constexpr std::size_t data_count = (std::size_t(0) + ... + (detail::QueryTerm<Ts>::is_filter ? 0 : 1));
    // The positions of the data terms among all terms.
    static constexpr std::array<std::size_t, data_count> data_index = [] {
        std::array<std::size_t, data_count> out{};
        std::size_t k = 0, i = 0;
        ((detail::QueryTerm<Ts>::is_filter ? void(++i) : void(out[k++] = i++)), ...);
        return out;
    }();
    using DataSeq = std::make_index_sequence<data_count>;

public:
    using Item = typename detail::ItemOf<Data>::type;
    // What get() and single() hold: Item, or a pointer when Item is a lone reference.
    using Held = std::conditional_t<std::is_reference_v<Item>, std::remove_reference_t<Item>*, Item>;

    struct Shared {
        States states{};
        StorageBase* disabled = nullptr;
        World* world = nullptr;
        void init(World& w) {
            world = &w;
            std::apply([&](auto&... st) { (detail::QueryTerm<Ts>::init(st, w), ...); }, states);
            disabled = &w.storage<Disabled>();
        }
        // Every component term with what it does, in term order.
        static std::vector<detail::TermAccess> access() {
            std::vector<detail::TermAccess> out;
            (detail::QueryTerm<Ts>::access(out), ...);
            return out;
        }
    };

    Query(const Shared& shared, SystemTicks ticks) : s_(&shared), ticks_(ticks) {}

    bool matches(Entity e) const {
        Slots slots{};
        return s_->world->alive(e) && probe(views(), e, slots);
    }
    bool contains(Entity e) const { return matches(e); }

    // Calls f with the data terms of every matching entity.
    template <class F>
    void each(F&& f) const {
        WalkGuard guard(s_);
        const Views v = views();
        const SystemTicks t = ticks_;
        auto visit = [&](Entity e, const Slots& slots) { call(f, v, e, slots, t, DataSeq{}); };
        scan(v, visit);
    }

    std::optional<Held> get(Entity e) const {
        Slots slots{};
        const Views v = views();
        if (!s_->world->alive(e) || !probe(v, e, slots)) return std::nullopt;
        return hold(v, e, slots);
    }

    // Exactly one match, or an error saying there is none or more than one.
    kelva_base::Result<Held> single() const {
        std::optional<Entity> found;
        bool multiple = false;
        const Views v = views();
        auto visit = [&](Entity e, const Slots&) {
            if (found) multiple = true;
            else found = e;
        };
        scan(v, visit);
        if (multiple) return kelva_base::Error("query matched more than one entity");
        if (!found) return kelva_base::Error("query matched no entity");
        Slots slots{};
        probe(v, *found, slots);
        return hold(v, *found, slots);
    }

    std::size_t count() const {
        std::size_t n = 0;
        auto visit = [&](Entity, const Slots&) { ++n; };
        scan(views(), visit);
        return n;
    }
    bool is_empty() const { return count() == 0; }

    // Matching entities in iteration order.
    std::vector<Entity> entities() const {
        std::vector<Entity> out;
        auto visit = [&](Entity e, const Slots&) { out.push_back(e); };
        scan(views(), visit);
        return out;
    }

private:
    // Marks the storages a walk holds references into for as long as it runs.
    class WalkGuard {
    public:
        WalkGuard() = default;
        explicit WalkGuard(const Shared* s) : s_(s) { walk(+1); }
        WalkGuard(const WalkGuard& o) : s_(o.s_) { walk(+1); }
        WalkGuard& operator=(WalkGuard o) {
            std::swap(s_, o.s_);
            return *this;
        }
        ~WalkGuard() { walk(-1); }

    private:
        void walk(int step) {
            if (s_) walk_each(step, Seq{});
        }
        template <std::size_t... I>
        void walk_each(int step, std::index_sequence<I...>) {
            auto one = [step](StorageBase* b) {
                if (!b) return;
                if (step > 0) b->begin_walk();
                else b->end_walk();
            };
            (one(Term<I>::guarded(std::get<I>(s_->states))), ...);
        }
        const Shared* s_ = nullptr;
    };

public:
    // Range-for support: yields Item (a tuple when there are several data terms), in the order of each().
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::remove_cvref_t<Item>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Item;

        iterator() = default;
        Item operator*() const { return q_->fetch(q_->views(), entity_, slots_, DataSeq{}); }
        iterator& operator++() {
            ++pos_;
            settle();
            return *this;
        }
        bool operator==(const iterator& o) const { return q_ == o.q_ && pos_ == o.pos_; }
        bool operator!=(const iterator& o) const { return !(*this == o); }

    private:
        friend class Query;
        iterator(const Query* q, int driver, std::uint32_t pos, std::uint32_t end, WalkGuard guard)
            : q_(q), driver_(driver), pos_(pos), end_(end), guard_(std::move(guard)) {}
        // Moves to the first match at or after pos_.
        void settle() {
            const Views v = q_->views();
            while (pos_ < end_ && !q_->candidate(v, driver_, pos_, entity_, slots_)) ++pos_;
        }
        const Query* q_ = nullptr;
        int driver_ = -1;
        std::uint32_t pos_ = 0;
        std::uint32_t end_ = 0;
        Entity entity_;
        Slots slots_{};
        WalkGuard guard_;
    };
    iterator begin() const {
        const int d = pick_driver(Seq{});
        iterator it(this, d, 0, span(d), WalkGuard(s_));
        it.settle();
        return it;
    }
    iterator end() const {
        const int d = pick_driver(Seq{});
        const std::uint32_t n = span(d);
        return iterator(this, d, n, n, WalkGuard());
    }

private:
    template <std::size_t... I>
    Views make_views(std::index_sequence<I...>) const {
        return Views(Term<I>::view(std::get<I>(s_->states))...);
    }
    Views views() const { return make_views(Seq{}); }

    // The smallest storage a term requires, as a term position; -1 when no term requires one.
    template <std::size_t... I>
    int pick_driver(std::index_sequence<I...>) const {
        int best = -1;
        std::size_t best_size = 0;
        auto consider = [&](const StorageBase* s, int i) {
            if (s && (best < 0 || s->size() < best_size)) {
                best = i;
                best_size = s->size();
            }
        };
        (consider(Term<I>::driver(std::get<I>(s_->states)), static_cast<int>(I)), ...);
        return best;
    }
    // The number of candidate positions: the driver's slots, or every entity slot.
    std::uint32_t span(int driver) const {
        if (driver < 0) return s_->world->entity_slots();
        std::uint32_t n = 0;
        driver_size(driver, n, Seq{});
        return n;
    }
    template <std::size_t... I>
    void driver_size(int driver, std::uint32_t& n, std::index_sequence<I...>) const {
        (void)((driver == static_cast<int>(I)
                    ? (n = static_cast<std::uint32_t>(Term<I>::driver(std::get<I>(s_->states))->size()), true)
                    : false) ||
               ...);
    }

    bool skipped_as_disabled(Entity e) const {
        if constexpr (names_disabled) return false;
        else return s_->disabled->size() != 0 && s_->disabled->contains(e.index());
    }

    // Position `pos` of the walk as a match: the entity and its slots.
    bool candidate(const Views& v, int driver, std::uint32_t pos, Entity& e, Slots& slots) const {
        if (driver < 0) {
            if (!s_->world->entity_at(pos, e)) return false;
        } else {
            bool found = false;
            driver_entity(driver, pos, e, found, Seq{});
            if (!found) return false;
        }
        return probe(v, e, slots);
    }
    template <std::size_t... I>
    void driver_entity(int driver, std::uint32_t pos, Entity& e, bool& found, std::index_sequence<I...>) const {
        (void)((driver == static_cast<int>(I) ? (found = pick_entity(Term<I>::driver(std::get<I>(s_->states)), pos, e), true)
                                              : false) ||
               ...);
    }
    static bool pick_entity(const StorageBase* s, std::uint32_t pos, Entity& e) {
        if (!s || pos >= s->size()) return false;
        e = s->entities()[pos];
        return true;
    }

    // Calls visit(entity, slots) for every match.
    template <class G>
    void scan(const Views& v, G& visit) const {
        const int d = pick_driver(Seq{});
        if (d < 0) scan_all(v, visit);
        else scan_driven(v, visit, d, Seq{});
    }
    template <class G, std::size_t... I>
    void scan_driven(const Views& v, G& visit, int driver, std::index_sequence<I...>) const {
        (void)((driver == static_cast<int>(I) ? (scan_from<I>(v, visit), true) : false) || ...);
    }
    // The driver's dense array gives the entities and, for the driver itself, the slot.
    template <std::size_t D, class G>
    void scan_from(const Views& v, G& visit) const {
        if constexpr (Term<D>::can_drive) {
            const StorageBase* driver = std::get<D>(s_->states);
            const Entity* list = driver->entities().data();
            const auto n = static_cast<std::uint32_t>(driver->size());
            const SystemTicks t = ticks_;
            // The common case, no disabled entity at all, gets a loop without the check.
            if (names_disabled || s_->disabled->size() == 0) {
                for (std::uint32_t i = 0; i < n; ++i) {
                    const Entity e = list[i];
                    Slots slots;
                    if (probe_driven<D>(v, e, i, t, slots, Seq{})) visit(e, slots);
                }
                return;
            }
            for (std::uint32_t i = 0; i < n; ++i) {
                const Entity e = list[i];
                if (skipped_as_disabled(e)) continue;
                Slots slots;
                if (probe_driven<D>(v, e, i, t, slots, Seq{})) visit(e, slots);
            }
        }
    }
    // Without a required term every entity is a candidate. The bound is taken first: a visit may
    // reserve more ids (Commands::spawn), and those must not extend the walk.
    template <class G>
    void scan_all(const Views& v, G& visit) const {
        const World& w = *s_->world;
        const std::uint32_t n = w.entity_slots();
        for (std::uint32_t i = 0; i < n; ++i) {
            Entity e;
            if (!w.entity_at(i, e)) continue;
            Slots slots;
            if (probe(v, e, slots)) visit(e, slots);
        }
    }

    bool probe(const Views& v, Entity e, Slots& slots) const {
        if (skipped_as_disabled(e)) return false;
        return probe_all(v, e, ticks_, slots, Seq{});
    }
    template <std::size_t... I>
    static bool probe_all(const Views& v, Entity e, const SystemTicks& t, Slots& slots, std::index_sequence<I...>) {
        return (Term<I>::probe(std::get<I>(v), e, t, slots[I]) && ...);
    }
    template <std::size_t D, std::size_t... I>
    static bool probe_driven(const Views& v, Entity e, std::uint32_t i, const SystemTicks& t, Slots& slots,
                             std::index_sequence<I...>) {
        return (probe_one<D, I>(v, e, i, t, slots[I]) && ...);
    }
    template <std::size_t D, std::size_t I>
    static bool probe_one(const Views& v, Entity e, std::uint32_t i, const SystemTicks& t, std::uint32_t& slot) {
        if constexpr (I == D) return Term<I>::probe_at(std::get<I>(v), i, t, slot);
        else return Term<I>::probe(std::get<I>(v), e, t, slot);
    }

    template <class F, std::size_t... J>
    static void call(F& f, const Views& v, Entity e, const Slots& slots, const SystemTicks& t,
                     std::index_sequence<J...>) {
        f(Term<data_index[J]>::fetch(std::get<data_index[J]>(v), e, slots[data_index[J]], t)...);
    }
    template <std::size_t... J>
    Item fetch(const Views& v, Entity e, const Slots& slots, std::index_sequence<J...>) const {
        if constexpr (data_count == 1)
            return Term<data_index[0]>::fetch(std::get<data_index[0]>(v), e, slots[data_index[0]], ticks_);
        else
            return Item(Term<data_index[J]>::fetch(std::get<data_index[J]>(v), e, slots[data_index[J]], ticks_)...);
    }
    Held hold(const Views& v, Entity e, const Slots& slots) const {
        if constexpr (std::is_reference_v<Item>)
            return &fetch(v, e, slots, DataSeq{});
        else
            return fetch(v, e, slots, DataSeq{});
    }

    const Shared* s_;
    SystemTicks ticks_;
};

}  // namespace kelva_engine
