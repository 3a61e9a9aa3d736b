#pragma once
// Publishing a store's changes once a frame: the frame's events become readable by anyone
// (the renderer's extraction reads them without touching the store).
#include "engine/app/app.hpp"
#include "engine/assets/store.hpp"
#include "engine/ecs/schedule.hpp"

#include <vector>

namespace kelva_engine::assets {

// The events of the last published frame, in order.
template <class T>
struct AssetChanges {
    std::vector<AssetEvent> events;
};

// The post-update set in which stores publish their changes.
inline SystemSet asset_events_set() { return SystemSet("kelva_engine::assets::AssetEvents"); }

template <class T>
void publish_asset_changes(ResMut<Assets<T>> store, ResMut<AssetChanges<T>> changes) {
    store.bypass_change_detection().track_drops();
    changes->events = store.bypass_change_detection().take_events();
}

// Adds a store of T, its published changes and the system that publishes them.
template <class T>
void register_asset(App& app) {
    if (app.world().contains_resource<Assets<T>>()) return;
    app.init_resource<Assets<T>>();
    app.init_resource<AssetChanges<T>>();
    app.add_systems(PostUpdate, system(fmt::format("kelva_engine::assets::publish_asset_changes<{}>", type_name<T>()),
                                       &publish_asset_changes<T>)
                                    .in_set(asset_events_set()));
}

}  // namespace kelva_engine::assets
