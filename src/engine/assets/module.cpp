#include "engine/assets/module.hpp"

namespace kelva_engine::assets {

namespace {
void take_sources(App& app) {
    if (const auto* sources = app.world().get_resource<AssetSources>())
        app.world().resource<AssetServer>().set_sources(*sources);
}
}  // namespace

void AssetModule::build(App& app) {
    app.init_resource<AssetServer>();
    take_sources(app);
}

void AssetModule::finish(App& app) { take_sources(app); }

}  // namespace kelva_engine::assets
