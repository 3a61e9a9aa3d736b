// Feeds arbitrary bytes to the animation group decoder and drives the decoded
// sequence with decisions taken from the input's first four bytes: steps of
// bounded ticks (forwards, backwards, with and without a sound callback),
// frame skips, group writes, field writes, snapshots and restores. No crash;
// a failed sequence keeps failing with its own text; a snapshot restores to
// the same snapshot. An object with "animation_groups" is an actor's metadata
// instead: its groups are installed and driven through the actor operations; a
// failed actor keeps failing with its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "world/animation/actor.hpp"
#include "world/animation/sequence.hpp"

namespace json = kelva_base::json;
namespace seq = kelva_world::animation::sequence;
namespace actor = kelva_world::animation::actor;

namespace {

struct Decisions {
    std::uint32_t state;
    std::uint32_t next(std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    }
};

void fuzz_actor(Decisions& d, const json::Value& record) {
    const std::optional<std::uint8_t> max_group =
        d.next(2) ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(d.next(256))) : std::nullopt;
    auto installed = actor::install_groups("world 1 actor FUZZ", record, max_group, static_cast<std::uint16_t>(d.next(4)));
    if (!installed) return;
    actor::ActorAnimation a = std::move(installed).value();
    const actor::SoundClosure closure = [&](const seq::AnimationSoundRequest&) -> kelva_base::Status {
        if (d.next(16) == 0) return kelva_base::Error("refused");
        return {};
    };
    const seq::AnimationSoundDispatch callback = actor::callback_adapter(closure);
    std::optional<actor::AnimationCheckpoint> saved;
    for (int op = 0; op < 64; ++op) {
        const std::optional<std::string> failure = a.failure;
        const auto group = static_cast<std::uint16_t>(d.next(6));
        const auto offset = static_cast<std::uint8_t>(d.next(256));
        const std::uint32_t ticks = d.next(300);
        const seq::AnimationSoundDispatch* cb = d.next(4) ? &callback : nullptr;
        bool ok = true;
        switch (d.next(12)) {
            case 0: case 1: case 2: ok = actor::step(a, ticks, cb).ok(); break;
            case 3: ok = actor::play_group_animation(a, group, offset, ticks, cb).ok(); break;
            case 4: ok = actor::play_group_animation_restart(a, group, offset, ticks, cb).ok(); break;
            case 5: ok = actor::play_group_from_frame(a, group, offset, static_cast<std::uint8_t>(d.next(8)), cb).ok(); break;
            case 6: ok = actor::set_default_group(a, group, ticks, cb).ok(); break;
            case 7: ok = actor::write_current_group(a, d.next(8) ? group : 0xFFFF).ok(); break;
            case 8: {
                const auto field = static_cast<seq::AnimationField>(d.next(16));
                if (d.next(2)) ok = actor::write_field(a, field, d.next(3), static_cast<std::uint16_t>(d.next(65536))).ok();
                else ok = actor::read_field(a, field, d.next(3)).ok();
                break;
            }
            case 9: ok = actor::set_hold(a, static_cast<std::uint8_t>(d.next(256))).ok() && actor::release_hold(a).ok(); break;
            case 10: {
                auto back = actor::restore("world 1 actor FUZZ", record, max_group, actor::capture(a));
                if (back && back->failure != a.failure) std::abort();
                ok = !failure;  // not an operation on the actor
                break;
            }
            default: {
                if (!saved) {
                    auto cp = actor::checkpoint(a);
                    if (cp) saved = std::move(cp).value();
                    ok = cp.ok();
                } else {
                    ok = actor::restore_checkpoint(a, *saved).ok();
                }
                break;
            }
        }
        // A failed actor refuses everything with its recorded text.
        if (failure && (ok || a.failure != failure)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    Decisions d{std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
                std::uint32_t{data[3]} << 24};
    auto tree = json::parse(std::string_view(reinterpret_cast<const char*>(data + 4), size - 4));
    if (!tree) return 0;

    if (tree->is_object() && tree->find("animation_groups")) {
        fuzz_actor(d, *tree);
        return 0;
    }
    // An array is a group table (index = position); anything else is one group, listed twice.
    auto table = std::make_shared<seq::GroupTable>();
    if (tree->is_array()) {
        std::uint16_t i = 0;
        for (const auto& g : tree->as_array()) (*table)[i++] = g;
    } else {
        (*table)[0] = *tree;
        (*table)[1] = *tree;
    }
    if (table->empty()) return 0;
    const json::Value& record = table->begin()->second;
    auto decoded = seq::decode("fuzz", record, static_cast<std::uint8_t>(d.next(4)), static_cast<std::uint8_t>(d.next(256)));
    if (!decoded) return 0;
    seq::AnimationSequence s = std::move(decoded).value();
    s.group_content = table;

    std::uint8_t decision = 0;
    const seq::AnimationSoundDispatch callback = [&](const seq::AnimationSoundRequest&) -> kelva_base::Result<std::uint8_t> {
        if (d.next(16) == 0) return kelva_base::Error("refused");
        return decision;
    };
    std::uint8_t counter = 0;
    for (int op = 0; op < 64; ++op) {
        switch (d.next(6)) {
            case 0:
            case 1: {
                decision = static_cast<std::uint8_t>(d.next(3));
                const bool had_failure = s.failure.has_value();
                const std::string before = s.failure.value_or("");
                auto r = seq::step(s, d.next(300), d.next(2) == 0, d.next(4) ? &callback : nullptr, counter, d.next(4) == 0);
                if (had_failure && (r.ok() || r.error().message() != before)) std::abort();
                if (!r.ok() && s.failure != r.error().message()) std::abort();
                break;
            }
            case 2: (void)seq::skip_frames(s, static_cast<std::uint8_t>(d.next(8)), counter); break;
            case 3: (void)seq::write_group(s, static_cast<std::uint16_t>(d.next(4))); break;
            case 4:
                (void)seq::set_field(s, static_cast<seq::AnimationField>(d.next(10)), d.next(3),
                                     static_cast<std::uint16_t>(d.next(65536)));
                break;
            default: {
                const seq::SequenceSnapshot saved = seq::capture(s);
                auto back = seq::restore("fuzz", record, saved);
                if (back && !(seq::capture(*back) == saved)) std::abort();
                break;
            }
        }
    }
    return 0;
}
