#include "formats/import/kvx/kvx_script_header.hpp"

#include <limits>

#include "base/bytes.hpp"
#include "formats/import/kvx/kvx_map_scripts.hpp"

namespace olvex::import::kvx::script {

using kelva_base::Error;
using kelva_base::Result;

namespace {


bool record_fits(Bytes rahd, std::size_t k) {
    // 173 + 165·k bytes, computed without overflow.
    return k < (std::numeric_limits<std::size_t>::max() - 173) / kRahdRecordSize &&
           rahd.size() >= 173 + kRahdRecordSize * k;
}

Result<std::optional<Call>> hook_of(const KvxMap& map, std::size_t k, const script_program::ScriptDefinitions& defs) {
    const KvxSection* rahd_section = map.script_header();
    if (!rahd_section) return Error("RAHD section absent");
    const Bytes rahd = rahd_section->payload;
    if (rahd.size() < 4) return Error("RAHD count truncated");
    if (k >= kelva_base::load_u32le(rahd.data())) return Error("RAHD index outside record count");
    if (!record_fits(rahd, k)) return Error("RAHD record truncated");
    const std::int32_t h = kelva_base::load_i32le(rahd.data() + rahd_record_offset(k) + 93);
    if (h == 0) return std::optional<Call>();
    if (h < 0) return Error("negative RAHK offset");
    const KvxSection* rahk = map.first(SectionKind::Rahk);
    if (!rahk) return Error("RAHK section absent");
    script_program::OperandCursor cursor(rahk->payload, defs, static_cast<std::size_t>(h));
    KELVA_TRY_ASSIGN(std::uint16_t id, script_program::read_u16(cursor));
    KELVA_TRY_ASSIGN(std::uint8_t count, script_program::read_u8(cursor));
    if (count > 8) return Error("RAHK argument count " + std::to_string(count) + " exceeds eight");
    const std::size_t end = static_cast<std::size_t>(h) + 3 + 5 * std::size_t(count);
    if (end > rahk->payload.size()) return Error("RAHK arguments truncated");
    cursor.limit = end;
    KELVA_TRY_ASSIGN(Call call, script_program::read_call_arguments(cursor, id, count, script_program::Object{},
                                                                    script_program::CallKind::Function, false));
    if (cursor.position != end) return Error("RAHK arguments do not occupy five bytes each");
    return std::optional<Call>(std::move(call));
}

}  // namespace

Result<std::optional<Call>> decode_native_hook(const KvxMap& map, std::size_t actor,
                                               const script_program::ScriptDefinitions& definitions) {
    auto r = hook_of(map, actor, definitions);
    if (!r.ok()) return Error("actor header " + std::to_string(actor) + " native hook: " + r.error().message());
    return r;
}

Result<std::vector<Location>> actor_locations(const KvxMap& map, std::size_t k) {
    const std::string p = "RAHD actor " + std::to_string(k) + " RALC locations";
    const KvxSection* rahd_section = map.script_header();
    if (!rahd_section) return Error(p + ": RAHD section missing");
    const Bytes rahd = rahd_section->payload;
    if (rahd.size() <= 3) return Error(p + ": RAHD count missing");
    const std::int32_t c = kelva_base::load_i32le(rahd.data() + 0);
    if (c < 0 || k >= static_cast<std::size_t>(c))
        return Error(p + ": header index outside RAHD count " + std::to_string(c));
    if (!record_fits(rahd, k)) return Error(p + ": truncated RAHD record");
    const std::size_t rec = rahd_record_offset(k);
    const std::int32_t n = kelva_base::load_i32le(rahd.data() + rec + 97);
    if (n == 0) return std::vector<Location>{};
    if (n < 0) return Error(p + ": negative location count " + std::to_string(n));
    const std::int32_t o = kelva_base::load_i32le(rahd.data() + rec + 105);
    if (o <= 0) return Error(p + ": nonpositive location offset " + std::to_string(o));
    const std::int64_t s = (std::int64_t(o) / 12) * 12;
    const std::int64_t e = s + 12 * std::int64_t(n);
    const KvxSection* ralc = map.first(SectionKind::Ralc);
    if (!ralc) return Error(p + ": RALC section missing");
    if (e > static_cast<std::int64_t>(ralc->payload.size())) {
        return Error(p + ": range " + std::to_string(s) + ".." + std::to_string(e) + " exceeds RALC size " +
                     std::to_string(ralc->payload.size()));
    }
    std::vector<Location> out;
    out.reserve(static_cast<std::size_t>(n));
    const Bytes b = ralc->payload;
    for (std::int64_t at = s; at < e; at += 12) {
        const auto a = static_cast<std::size_t>(at);
        out.push_back({kelva_base::load_i32le(b.data() + a), kelva_base::load_i32le(b.data() + a + 4), kelva_base::load_i32le(b.data() + a + 8)});
    }
    return out;
}

}  // namespace olvex::import::kvx::script
