#pragma once
// Systems: plain functions whose parameters declare the data they use.
//
//   void advance(Res<Time> time, ResMut<Score> score, Query<Mut<Pos>, const Vel&> q,
//                Commands commands, MessageReader<Hit> hits, Local<int> calls);
//
// Parameters: Res<T>, ResMut<T> (required; a missing one skips the body with one warning),
// std::optional<Res<T>> / std::optional<ResMut<T>> (empty when absent), kelva_base::Result<Res<T>>
// (the absence as an error value), Query<...>, Commands, MessageReader<T>, MessageWriter<T>
// (need add_message<T>()), Local<T> (per-system state), RemovedComponents<T>, World& (the whole
// world: beside it a system takes only Local and In), In<T> (first parameter: the input of a
// one-shot system), and parameter groups declared with KELVA_PARAM_GROUP. A system may return
// nothing, bool (run conditions), a Status (an error is logged), or any value (one-shot systems).
#include "engine/ecs/param_group_macros.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_base.hpp"

#include <fmt/core.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kelva_engine {

template <class T>
class Res {
public:
    Res(const T* value, Tick added, Tick changed, Tick last_run)
        : value_(value), added_(added), changed_(changed), last_run_(last_run) {}
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_; }
    const T& get() const { return *value_; }
    bool is_added() const { return added_ > last_run_; }
    bool is_changed() const { return changed_ > last_run_; }

private:
    const T* value_;
    Tick added_;
    Tick changed_;
    Tick last_run_;
};

// Write access to a resource; writing through it marks the resource changed.
template <class T>
class ResMut : public Mut<T> {
public:
    using Mut<T>::Mut;
};

template <class T>
class Local {
public:
    explicit Local(T* value) : value_(value) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }
    T& get() const { return *value_; }

private:
    T* value_;
};

// The input of a one-shot system (first parameter).
template <class T>
struct In {
    T value;
    T& operator*() { return value; }
    T* operator->() { return &value; }
};

template <class T>
class MessageReader {
public:
    MessageReader(const Messages<T>* messages, std::uint64_t* cursor) : messages_(messages), cursor_(cursor) {}
    // Every message this reader has not seen yet, oldest first; they count as read afterwards.
    typename Messages<T>::Range read() { return messages_->read_from(*cursor_); }
    std::size_t len() const { return messages_->unread(*cursor_); }
    bool is_empty() const { return len() == 0; }
    // Marks all read.
    void clear() { *cursor_ = messages_->next_id(); }

private:
    const Messages<T>* messages_;
    std::uint64_t* cursor_;
};

template <class T>
class MessageWriter {
public:
    explicit MessageWriter(Messages<T>* messages) : messages_(messages) {}
    void write(T message) { messages_->write(std::move(message)); }

private:
    Messages<T>* messages_;
};

// Entities that lost a T (removed or despawned) in the last two frames, once per reader.
template <class T>
class RemovedComponents {
public:
    RemovedComponents(const Messages<Entity>* removed, std::uint64_t* cursor) : removed_(removed), cursor_(cursor) {}
    typename Messages<Entity>::Range read() { return removed_->read_from(*cursor_); }
    std::size_t len() const { return removed_->unread(*cursor_); }
    bool is_empty() const { return len() == 0; }
    void clear() { *cursor_ = removed_->next_id(); }

private:
    const Messages<Entity>* removed_;
    std::uint64_t* cursor_;
};

struct SystemContext {
    SystemTicks ticks;
    World* world;
    CommandQueue* commands;
    void* input;
};

// Declares a parameter group: an aggregate of parameters filled member by member, in declared order.
//   struct Audio { MessageWriter<SoundRequest> requests; std::optional<Res<Music>> music;
//                  KELVA_PARAM_GROUP(Audio, requests, music); };
#define KELVA_PG_MEMBER_TYPE(m) decltype(kelva_group_self::m)
#define KELVA_PARAM_GROUP(Type, ...)                                            \
    using kelva_group_self = Type;                                              \
    static constexpr std::string_view kelva_group_member_names = #__VA_ARGS__;  \
    static auto kelva_group_members()                                           \
        -> ::kelva_engine::detail::TypeList<KELVA_PG_MAP(KELVA_PG_MEMBER_TYPE, __VA_ARGS__)>

namespace detail {

struct ParamDefaults {
    static constexpr bool exclusive = false;
    // Whether a World& system may take it too.
    static constexpr bool beside_world = false;
    template <class S>
    static std::optional<ParamFailure> validate(S&, World&) { return std::nullopt; }
};

std::string group_member_name(std::string_view list, std::size_t index);

}  // namespace detail

template <class P, class = void>
struct Param;

template <class T>
struct Param<Res<T>> : detail::ParamDefaults {
    using State = World::ResourceSlot*;
    static void init(State& s, World& w, SystemAccess& a) {
        a.resource(type_index<T>(), type_name<T>(), false);
        s = &w.resource_slot(type_index<T>());
    }
    static std::optional<ParamFailure> validate(State& s, World&) {
        if (s->ptr) return std::nullopt;
        return ParamFailure{std::string(type_name<Res<T>>()), "Resource does not exist"};
    }
    static Res<T> fetch(State& s, SystemContext& c) {
        return Res<T>(static_cast<const T*>(s->ptr), s->added, s->changed, c.ticks.last_run);
    }
};

template <class T>
struct Param<ResMut<T>> : detail::ParamDefaults {
    using State = World::ResourceSlot*;
    static void init(State& s, World& w, SystemAccess& a) {
        a.resource(type_index<T>(), type_name<T>(), true);
        s = &w.resource_slot(type_index<T>());
    }
    static std::optional<ParamFailure> validate(State& s, World&) {
        if (s->ptr) return std::nullopt;
        return ParamFailure{std::string(type_name<ResMut<T>>()), "Resource does not exist"};
    }
    static ResMut<T> fetch(State& s, SystemContext& c) {
        return ResMut<T>(static_cast<T*>(s->ptr), &s->changed, s->added, c.ticks.this_run, c.ticks.last_run);
    }
};

template <class R>
struct Param<std::optional<R>, std::void_t<decltype(Param<R>::fetch)>> : detail::ParamDefaults {
    using State = typename Param<R>::State;
    static void init(State& s, World& w, SystemAccess& n) { Param<R>::init(s, w, n); }
    static std::optional<R> fetch(State& s, SystemContext& c) {
        if (Param<R>::validate(s, *c.world)) return std::nullopt;
        return Param<R>::fetch(s, c);
    }
};

template <class R>
struct Param<kelva_base::Result<R>, std::void_t<decltype(Param<R>::fetch)>> : detail::ParamDefaults {
    using State = typename Param<R>::State;
    static void init(State& s, World& w, SystemAccess& n) { Param<R>::init(s, w, n); }
    static kelva_base::Result<R> fetch(State& s, SystemContext& c) {
        if (auto failure = Param<R>::validate(s, *c.world))
            return kelva_base::Error(failure->parameter + ": " + failure->message);
        return Param<R>::fetch(s, c);
    }
};

template <class... Ts>
struct Param<Query<Ts...>> : detail::ParamDefaults {
    using State = typename Query<Ts...>::Shared;
    static void init(State& s, World& w, SystemAccess& a) {
        a.query(State::access());
        s.init(w);
    }
    static Query<Ts...> fetch(State& s, SystemContext& c) { return Query<Ts...>(s, c.ticks); }
};

template <>
struct Param<Commands> : detail::ParamDefaults {
    struct State {};
    static void init(State&, World&, SystemAccess&) {}
    static Commands fetch(State&, SystemContext& c) { return Commands(*c.world, *c.commands); }
};

template <>
struct Param<World&> : detail::ParamDefaults {
    static constexpr bool exclusive = true;
    static constexpr bool beside_world = true;
    struct State {};
    static void init(State&, World&, SystemAccess&) {}
    static World& fetch(State&, SystemContext& c) { return *c.world; }
};

template <class T>
struct Param<Local<T>> : detail::ParamDefaults {
    static constexpr bool beside_world = true;
    using State = T;
    static void init(State&, World&, SystemAccess&) {}
    static Local<T> fetch(State& s, SystemContext&) { return Local<T>(&s); }
};

template <class T>
struct Param<In<T>> : detail::ParamDefaults {
    static constexpr bool beside_world = true;
    struct State {};
    static void init(State&, World&, SystemAccess&) {}
    static In<T> fetch(State&, SystemContext& c) { return In<T>{std::move(*static_cast<T*>(c.input))}; }
};

template <class T>
struct Param<MessageReader<T>> : detail::ParamDefaults {
    struct State {
        World::ResourceSlot* slot = nullptr;
        std::uint64_t cursor = 0;
    };
    static void init(State& s, World& w, SystemAccess&) { s.slot = &w.resource_slot(type_index<Messages<T>>()); }
    static std::optional<ParamFailure> validate(State& s, World&) {
        if (s.slot->ptr) return std::nullopt;
        return ParamFailure{std::string(type_name<MessageReader<T>>()), "Message not initialized"};
    }
    static MessageReader<T> fetch(State& s, SystemContext&) {
        return MessageReader<T>(static_cast<const Messages<T>*>(s.slot->ptr), &s.cursor);
    }
};

template <class T>
struct Param<MessageWriter<T>> : detail::ParamDefaults {
    using State = World::ResourceSlot*;
    static void init(State& s, World& w, SystemAccess&) { s = &w.resource_slot(type_index<Messages<T>>()); }
    static std::optional<ParamFailure> validate(State& s, World&) {
        if (s->ptr) return std::nullopt;
        return ParamFailure{std::string(type_name<MessageWriter<T>>()), "Message not initialized"};
    }
    static MessageWriter<T> fetch(State& s, SystemContext& c) {
        s->changed = c.ticks.this_run;
        return MessageWriter<T>(static_cast<Messages<T>*>(s->ptr));
    }
};

template <class T>
struct Param<RemovedComponents<T>> : detail::ParamDefaults {
    struct State {
        Storage<T>* storage = nullptr;
        std::uint64_t cursor = 0;
    };
    static void init(State& s, World& w, SystemAccess&) { s.storage = &w.storage<T>(); }
    static RemovedComponents<T> fetch(State& s, SystemContext&) {
        return RemovedComponents<T>(&s.storage->removed(), &s.cursor);
    }
};

// Parameter groups.
template <class G>
struct Param<G, std::void_t<typename G::kelva_group_self>> : detail::ParamDefaults {
    template <class L> struct StatesOf;
    template <class... M> struct StatesOf<detail::TypeList<M...>> {
        using type = std::tuple<typename Param<M>::State...>;
    };
    using Members = decltype(G::kelva_group_members());
    using State = typename StatesOf<Members>::type;

    static void init(State& s, World& w, SystemAccess& n) { init_all(s, w, n, Members{}); }
    static std::optional<ParamFailure> validate(State& s, World& w) { return validate_all(s, w, Members{}); }
    static G fetch(State& s, SystemContext& c) { return fetch_all(s, c, Members{}); }

private:
    template <class... M>
    static void init_all(State& s, World& w, SystemAccess& n, detail::TypeList<M...>) {
        init_each<0, M...>(s, w, n);
    }
    template <std::size_t I, class M = void, class... Rest>
    static void init_each(State& s, World& w, SystemAccess& n) {
        if constexpr (!std::is_void_v<M>) {
            Param<M>::init(std::get<I>(s), w, n);
            init_each<I + 1, Rest...>(s, w, n);
        }
    }
    template <class... M>
    static std::optional<ParamFailure> validate_all(State& s, World& w, detail::TypeList<M...>) {
        return validate_each<0, M...>(s, w);
    }
    template <std::size_t I, class M = void, class... Rest>
    static std::optional<ParamFailure> validate_each(State& s, World& w) {
        if constexpr (std::is_void_v<M>) {
            return std::nullopt;
        } else {
            if (auto failure = Param<M>::validate(std::get<I>(s), w)) {
                return ParamFailure{std::string(type_name<G>()) + "::" +
                                        detail::group_member_name(G::kelva_group_member_names, I),
                                    failure->message};
            }
            return validate_each<I + 1, Rest...>(s, w);
        }
    }
    template <class... M>
    static G fetch_all(State& s, SystemContext& c, detail::TypeList<M...>) {
        return fetch_idx(s, c, detail::TypeList<M...>{}, std::index_sequence_for<M...>{});
    }
    template <class... M, std::size_t... I>
    static G fetch_idx(State& s, SystemContext& c, detail::TypeList<M...>, std::index_sequence<I...>) {
        return G{Param<M>::fetch(std::get<I>(s), c)...};
    }
};

namespace detail {

template <class F>
struct FnTraits : FnTraits<decltype(&F::operator())> {};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Out = R;
    using Args = TypeList<A...>;
};
template <class R, class... A>
struct FnTraits<R(A...)> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> : FnTraits<R (*)(A...)> {};

template <class A>
using ParamKey = std::conditional_t<std::is_same_v<A, World&>, World&, std::remove_cvref_t<A>>;

template <class F>
inline constexpr char identity_tag = 0;

// The ordering identity of a function: its address, or its type for closures and functors.
template <class F>
std::uintptr_t identity_of(const F& f) {
    if constexpr (std::is_pointer_v<F>)
        return reinterpret_cast<std::uintptr_t>(f);
    else
        return reinterpret_cast<std::uintptr_t>(&identity_tag<F>);
}

template <class T> struct InputOf { using type = void; };
template <class T> struct InputOf<In<T>> { using type = T; };

template <class L> struct FirstInput { using type = void; };
template <class A, class... R> struct FirstInput<TypeList<A, R...>> { using type = typename InputOf<std::remove_cvref_t<A>>::type; };

template <class T> struct IsResult : std::false_type {};
template <class T> struct IsResult<kelva_base::Result<T>> : std::true_type {};

void log_system_error(const std::string& system, const kelva_base::Error& error);

}  // namespace detail

template <class F, class Args = typename detail::FnTraits<F>::Args>
class FunctionSystem;

template <class F, class... A>
class FunctionSystem<F, detail::TypeList<A...>> final : public SystemBase {
public:
    using Out = typename detail::FnTraits<F>::Out;
    using Input = typename detail::FirstInput<detail::TypeList<A...>>::type;

    FunctionSystem(std::string name, F f) : SystemBase(std::move(name), detail::identity_of(f)), f_(std::move(f)) {}

    std::optional<ParamFailure> validate(World& world) override {
        return validate_each<0, A...>(world);
    }

    void run_unchecked(World& world, void* input, void* output) override {
        ticks_.this_run = world.begin_run();
        SystemContext ctx{ticks_, &world, &commands_, input};
        call(ctx, output, std::index_sequence_for<A...>{});
        ticks_.last_run = world.end_run();
    }

protected:
    void init_params(World& world) override {
        if constexpr ((Param<detail::ParamKey<A>>::exclusive || ...)) refuse_beside_world_each<A...>();
        SystemAccess access(name_);
        init_each<0, A...>(world, access);
    }

private:
    template <class P = void, class... Rest>
    void refuse_beside_world_each() {
        if constexpr (!std::is_void_v<P>) {
            if constexpr (!Param<detail::ParamKey<P>>::beside_world)
                refuse_beside_world(name_, type_name<detail::ParamKey<P>>());
            refuse_beside_world_each<Rest...>();
        }
    }
    template <std::size_t I, class P = void, class... Rest>
    void init_each(World& world, SystemAccess& access) {
        if constexpr (!std::is_void_v<P>) {
            Param<detail::ParamKey<P>>::init(std::get<I>(states_), world, access);
            init_each<I + 1, Rest...>(world, access);
        }
    }
    template <std::size_t I, class P = void, class... Rest>
    std::optional<ParamFailure> validate_each(World& world) {
        if constexpr (std::is_void_v<P>) {
            return std::nullopt;
        } else {
            if (auto f = Param<detail::ParamKey<P>>::validate(std::get<I>(states_), world)) return f;
            return validate_each<I + 1, Rest...>(world);
        }
    }
    template <std::size_t... I>
    void call(SystemContext& ctx, void* output, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<Out>) {
            f_(Param<detail::ParamKey<A>>::fetch(std::get<I>(states_), ctx)...);
        } else {
            Out out = f_(Param<detail::ParamKey<A>>::fetch(std::get<I>(states_), ctx)...);
            if (output) {
                *static_cast<std::optional<Out>*>(output) = std::move(out);
            } else if constexpr (detail::IsResult<Out>::value) {
                if (!out.ok()) detail::log_system_error(name_, out.error());
            }
        }
    }

    F f_;
    std::tuple<typename Param<detail::ParamKey<A>>::State...> states_;
};

// "ns::Type::function::{{closure}}" from the __PRETTY_FUNCTION__ text of the enclosing function.
std::string closure_name(std::string_view pretty_function);
// The printed name of a closure defined in the current function.
#define KELVA_CLOSURE_NAME() ::kelva_engine::closure_name(__PRETTY_FUNCTION__)

template <class F>
std::unique_ptr<SystemBase> make_system(std::string name, F f) {
    using Fn = std::decay_t<F>;
    return std::make_unique<FunctionSystem<Fn>>(std::move(name), std::move(f));
}

// ---- one-shot systems ----

namespace detail {
struct OneShotTypes {
    TypeIndex input;
    TypeIndex output;
};
kelva_base::Error one_shot_error(World& world, SystemId id, std::string_view what);
SystemId store_one_shot(World& world, std::unique_ptr<SystemBase> system, TypeIndex input, TypeIndex output);
// Takes the system out for a run; an error if it is unknown, running or of other types.
kelva_base::Result<SystemBase*> begin_one_shot(World& world, SystemId id, TypeIndex input, TypeIndex output);
void end_one_shot(World& world, SystemId id);
std::optional<SystemId> cached_one_shot(World& world, std::uintptr_t identity);
void remember_cached(World& world, std::uintptr_t identity, SystemId id);
template <class T> struct NoVoid { using type = T; };
template <class... T> struct FirstOr { using type = void; };
template <class T> struct FirstOr<T> { using type = std::decay_t<T>; };
template <> struct NoVoid<void> { struct type {}; };
}  // namespace detail

// A one-shot system id that remembers the input and output types.
template <class InT, class OutT>
struct SystemIdOf {
    SystemId id;
    operator SystemId() const { return id; }
};

// Registers a system to be run on demand; its local state lives as long as the registration.
template <class F>
auto register_system(World& world, std::string name, F f) {
    using S = FunctionSystem<std::decay_t<F>>;
    return SystemIdOf<typename S::Input, typename S::Out>{detail::store_one_shot(world, std::make_unique<S>(std::move(name), std::move(f)),
                                  type_index<typename detail::NoVoid<typename S::Input>::type>(),
                                  type_index<typename detail::NoVoid<typename S::Out>::type>())};
}
bool unregister_system(World& world, SystemId id);

// Runs a registered system with an input (omit it for systems without In<T>). Its commands are
// applied right after the run. Errors: "not registered", "already running", invalid parameters.
template <class Out = void, class... MaybeInput>
kelva_base::Result<Out> run_system_with(World& world, SystemId id, MaybeInput&&... input) {
    static_assert(sizeof...(MaybeInput) <= 1);
    using InT = typename detail::FirstOr<MaybeInput...>::type;
    auto begun = detail::begin_one_shot(world, id, type_index<typename detail::NoVoid<InT>::type>(),
                                        type_index<typename detail::NoVoid<Out>::type>());
    if (!begun.ok()) return std::move(begun).error();
    SystemBase* system = *begun;
    std::optional<typename detail::NoVoid<Out>::type> output;
    std::optional<ParamFailure> failure;
    if constexpr (sizeof...(MaybeInput) == 0) {
        failure = system->run(world, nullptr, std::is_void_v<Out> ? nullptr : &output);
    } else {
        InT value(std::forward<MaybeInput>(input)...);
        failure = system->run(world, &value, std::is_void_v<Out> ? nullptr : &output);
    }
    detail::end_one_shot(world, id);
    if (failure)
        return detail::one_shot_error(world, id,
                                      "parameters invalid: " + failure->parameter + ": " + failure->message);
    if constexpr (std::is_void_v<Out>)
        return {};
    else
        return std::move(*output);
}

template <class Out = void>
kelva_base::Result<Out> run_system(World& world, SystemId id) {
    return run_system_with<Out>(world, id);
}

template <class InT, class OutT, class Arg>
kelva_base::Result<OutT> run_system_with(World& world, SystemIdOf<InT, OutT> id, Arg&& input) {
    return run_system_with<OutT>(world, id.id, InT(std::forward<Arg>(input)));
}
template <class OutT>
kelva_base::Result<OutT> run_system(World& world, SystemIdOf<void, OutT> id) {
    return run_system_with<OutT>(world, id.id);
}

// Registers the function on first use (keyed by the function) and runs it; later calls reuse the
// registration and its local state. Only functions and capture-free closures: a closure is keyed by
// its type, so captured values from a later call would be silently ignored.
template <class Out = void, class F, class... MaybeInput>
    requires(std::is_pointer_v<std::decay_t<F>> || std::is_empty_v<std::decay_t<F>>)
kelva_base::Result<Out> run_system_cached(World& world, std::string name, F f, MaybeInput&&... input) {
    auto identity = detail::identity_of(f);
    auto id = detail::cached_one_shot(world, identity);
    if (!id) {
        id = register_system(world, std::move(name), std::move(f)).id;
        detail::remember_cached(world, identity, *id);
    }
    using S = FunctionSystem<std::decay_t<F>>;
    if constexpr (sizeof...(MaybeInput) == 0)
        return run_system_with<Out>(world, *id);
    else
        return run_system_with<Out>(world, *id, typename S::Input(std::forward<MaybeInput>(input)...));
}

}  // namespace kelva_engine
