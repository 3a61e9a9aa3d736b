// Feeds arbitrary bytes to the animation group decoder and drives the decoded
// sequence with decisions taken from the input's first four bytes: steps of
// bounded ticks (forwards, backwards, with and without a sound callback),
// frame skips, group writes, field writes, snapshots and restores. No crash;
// a failed sequence keeps failing with its own text; a snapshot restores to
// the same snapshot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "world/animation/sequence.hpp"

namespace json = kelva_base::json;
namespace seq = kelva_world::animation::sequence;

namespace {

struct Decisions {
    std::uint32_t state;
    std::uint32_t next(std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    Decisions d{std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
                std::uint32_t{data[3]} << 24};
    auto tree = json::parse(std::string_view(reinterpret_cast<const char*>(data + 4), size - 4));
    if (!tree) return 0;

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
