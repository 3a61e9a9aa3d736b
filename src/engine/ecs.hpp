#pragma once
// The engine's entity-component-system framework in one include.
//
// Quick tour:
//   App app;                                    // engine/app/app.hpp
//   app.insert_resource(Score{}).add_message<Hit>().init_state<AppState>();
//   app.add_systems(Update, KELVA_SYSTEM(game::move).after(&game::input).run_if(in_state(AppState::InGame)));
//   app.update();                               // one frame
//
//   void game::move(Query<Mut<Pos>, const Vel&, Without<Frozen>> q, Res<VirtualTime> t) {
//       q.each([&](Mut<Pos> p, const Vel& v) { p->x += v.x * t->delta_secs(); });
//   }
//
// World (ecs/world.hpp): entities, components, resources, hierarchy, messages.
// Query (ecs/query.hpp), Commands (ecs/commands.hpp), system parameters and one-shot systems
// (ecs/system.hpp), entity observers (ecs/observer.hpp), schedules, sets and run conditions (ecs/schedule.hpp), states (ecs/state.hpp),
// modules, time and the runner (app/app.hpp), logging and the fatal-error hook (log.hpp).
#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/observer.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/schedule.hpp"
#include "engine/ecs/state.hpp"
#include "engine/ecs/system.hpp"
#include "engine/ecs/world.hpp"
#include "engine/log.hpp"
