#pragma once
// The ECS types for headers that only name them (references, pointers, parameters of declared
// functions); a source that uses them includes engine/ecs.hpp.
#include <cstdint>

namespace kelva_engine {

class App;
class Module;
class World;
class Entity;
class Commands;
class Schedule;
struct AppExit;

template <class T> class Res;
template <class T> class ResMut;
template <class T> class Mut;
template <class T> class Local;
template <class T> struct In;
template <class T> class Messages;
template <class T> class MessageReader;
template <class T> class MessageWriter;
template <class T> class RemovedComponents;
template <class... Terms> class Query;

// A handle to a system kept in the world and run on demand.
struct SystemId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool operator==(const SystemId&) const = default;
};

}  // namespace kelva_engine
