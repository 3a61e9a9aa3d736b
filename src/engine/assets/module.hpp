#pragma once
// The asset module: the server as a resource, and per type the store, its load
// failures as messages and the system that moves finished loads in each frame.
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/module.hpp"
#include "engine/assets/changes.hpp"
#include "engine/assets/server.hpp"
#include "engine/ecs/schedule.hpp"
#include "engine/log.hpp"

namespace kelva_engine::assets {

// Takes the registered asset sources (the resource `AssetSources`) when built and again when the app is finished.
class AssetModule : public Module {
public:
    void build(App& app) override;
    void finish(App& app) override;
};

// The pre-update set in which finished loads reach their stores.
inline SystemSet asset_loads_set() { return SystemSet("kelva_engine::assets::AssetLoads"); }

template <class T>
void poll_loads(Res<AssetServer> server, ResMut<Assets<T>> store, MessageWriter<AssetLoadFailed<T>> failures) {
    const std::size_t arrived = server->poll<T>(store.bypass_change_detection(), [&](AssetLoadFailed<T> failed) {
        log_error("kelva_engine::assets", "{}", failed.error);
        failures.write(std::move(failed));
    });
    if (arrived > 0) store.set_changed();
}

// A store of T that loads can fill.
template <class T>
void register_loadable_asset(App& app) {
    app.init_resource<AssetServer>();
    register_asset<T>(app);
    if (app.world().contains_resource<Messages<AssetLoadFailed<T>>>()) return;
    app.world().resource<AssetServer>().register_type<T>(app.world().resource<Assets<T>>().slots());
    app.add_message<AssetLoadFailed<T>>();
    app.add_systems(PreUpdate, system(fmt::format("kelva_engine::assets::poll_loads<{}>", type_name<T>()), &poll_loads<T>)
                                   .in_set(asset_loads_set()));
}

template <class T, class F>
void register_asset_loader(App& app, std::string type_name, std::vector<std::string> extensions, F load) {
    app.world().resource<AssetServer>().register_loader<T>(std::move(type_name), std::move(extensions), std::move(load));
}

}  // namespace kelva_engine::assets
