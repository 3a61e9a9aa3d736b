#include "engine/ecs/observer.hpp"

#include <algorithm>

namespace kelva_engine::detail {

Entity attach_observer(World& world, Entity target, TypeIndex event, std::unique_ptr<SystemBase> system) {
    Entity o = world.spawn(Observer{event, {target}, std::shared_ptr<SystemBase>(std::move(system))});
    if (auto* by = world.get_mut<ObservedBy>(target))
        by->observers.push_back(o);
    else
        (void)world.insert(target, ObservedBy{{o}});
    return o;
}

void trigger_erased(World& world, Entity target, TypeIndex event, const void* payload) {
    const auto* by = world.get<ObservedBy>(target);
    if (!by) return;
    // A copy: observers may attach or despawn observers while the trigger runs.
    const std::vector<Entity> observers = by->observers;
    for (Entity o : observers) {
        const auto* observer = world.get<Observer>(o);
        if (!observer || observer->event != event) continue;
        // Gone with its target, or detached from it, by an earlier observer's commands.
        if (std::find(observer->watching.begin(), observer->watching.end(), target) == observer->watching.end()) continue;
        std::shared_ptr<SystemBase> system = observer->system;  // lives through its own despawn
        ObserverInput input{payload, target};
        (void)system->run(world, &input);
    }
}

}  // namespace kelva_engine::detail
