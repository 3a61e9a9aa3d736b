// Runs the rope geometry and swing bookkeeping on arbitrary field values and
// the rope record reader on arbitrary JSON; the sanitizers catch overflow.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/json.hpp"
#include "formats/import/cht.hpp"
#include "game/rope.hpp"

using namespace kelva_game::rope;

namespace {
template <class T>
T take(const std::uint8_t*& p, std::size_t& n) {
    T v{};
    const std::size_t k = std::min(sizeof(T), n);
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)olvex::import::cht::decode_cht({data, size});
    if (auto doc = kelva_base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size)))
        (void)parse_rope_record(doc.value());

    const std::uint8_t* p = data;
    std::size_t n = size;
    RopeRecord record;
    record.position = {take<float>(p, n), take<float>(p, n), take<float>(p, n)};
    record.angle_y = take<std::int32_t>(p, n);
    record.rope_type = take<std::uint8_t>(p, n);
    record.swing = take<std::int32_t>(p, n);
    record.speed = take<std::int32_t>(p, n);
    record.length = take<std::uint16_t>(p, n);
    record.unknown1 = {take<std::int32_t>(p, n), take<std::int32_t>(p, n), take<std::int32_t>(p, n)};
    Rope rope(record, 0.8f);
    rope.amplitude = take<std::int32_t>(p, n);
    rope.step = take<std::int32_t>(p, n);
    rope.push = take<std::int32_t>(p, n);
    rope.previous_sum = take<std::int32_t>(p, n);
    rope.attachments.push_back({0, take<std::int32_t>(p, n), 0});
    while (n >= 4) {
        rope.clamp_attachments();
        (void)rope.swing_step(take<std::int32_t>(p, n), 0);
    }
    (void)rope.link_points();
    (void)rope.end_transform();
    (void)fixed_sin(rope.phase);
    return 0;
}
