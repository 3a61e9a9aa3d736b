#pragma once
// Publishing a store's changes: in frames where a store has changes queued its events become
// readable by anyone (the renderer's extraction reads them without touching the store), and
// each asset's last change is recorded with the tick it was published at.
#include "engine/app/app.hpp"
#include "engine/assets/store.hpp"
#include "engine/ecs/schedule.hpp"

#include <unordered_map>
#include <vector>

namespace kelva_engine::assets {

// The last published batch of events, in order. `batch` counts publications, so a reader that
// remembers the last batch it saw never reads one twice (frames without changes publish nothing).
template <class T>
struct AssetChanges {
    std::vector<AssetEvent> events;
    uint64_t batch = 0;

    // The events of a batch not yet seen by the reader holding `seen`, or nothing.
    const std::vector<AssetEvent>* unread(uint64_t& seen) const {
        if (batch == seen) return nullptr;
        seen = batch;
        return &events;
    }
};

// Per asset: the tick at which it was last added or modified; gone once the asset is removed.
template <class T>
struct AssetChangeRecord {
    std::unordered_map<AssetId, Tick, AssetIdHash> last_changed;

    // Whether the asset changed after `since` (a system's last run).
    bool changed_since(AssetId id, Tick since) const {
        auto it = last_changed.find(id);
        return it != last_changed.end() && it->second > since;
    }
};

// The post-update set in which stores publish their changes.
inline SystemSet asset_events_set() { return SystemSet("kelva_engine::assets::AssetEvents"); }

// Yes while the store of T has changes waiting to be published.
template <class T>
Condition asset_changes_queued() {
    return condition(fmt::format("kelva_engine::assets::asset_changes_queued<{}>", type_name<T>()),
                     [](Res<Assets<T>> store) { return store->has_queued_changes(); });
}

template <class T>
void publish_asset_changes(World& world) {
    auto& store = world.resource<Assets<T>>();
    auto& changes = world.resource<AssetChanges<T>>();
    auto& record = world.resource<AssetChangeRecord<T>>();
    store.track_drops();
    changes.events = store.take_events();
    ++changes.batch;
    for (const AssetEvent& e : changes.events) {
        if (e.kind == AssetEventKind::Added || e.kind == AssetEventKind::Modified)
            record.last_changed[e.id] = world.change_tick();
        else if (e.kind == AssetEventKind::Removed)
            record.last_changed.erase(e.id);
    }
}

// Adds a store of T, its published changes, its change record and the system that publishes
// them, run only in frames with changes queued.
template <class T>
void register_asset(App& app) {
    if (app.world().contains_resource<Assets<T>>()) return;
    app.init_resource<Assets<T>>();
    app.init_resource<AssetChanges<T>>();
    app.init_resource<AssetChangeRecord<T>>();
    app.add_systems(PostUpdate, system(fmt::format("kelva_engine::assets::publish_asset_changes<{}>", type_name<T>()),
                                       &publish_asset_changes<T>)
                                    .in_set(asset_events_set())
                                    .run_if(asset_changes_queued<T>()));
}

}  // namespace kelva_engine::assets
