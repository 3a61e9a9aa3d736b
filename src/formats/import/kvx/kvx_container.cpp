#include "formats/import/kvx/kvx_container.hpp"

#include <algorithm>
#include <cstring>

#include "base/bytes.hpp"
#include "formats/import/lossy_text.hpp"

namespace olvex::import::kvx {

using kelva_base::load_i16le;
using kelva_base::load_i32le;
using kelva_base::load_u16le;
using kelva_base::load_u32be;
using kelva_base::load_u32le;

namespace {

constexpr const char* kParserTarget = "olvex::import::kvx::parser";
constexpr const char* kLoaderTarget = "olvex::import::kvx";

void emit(KvxLog* log, KvxLogLine::Level level, const char* target, std::string message) {
    if (log) log->push_back({level, target, std::move(message)});
}

void debug(KvxLog* log, std::string message) { emit(log, KvxLogLine::Level::Debug, kParserTarget, std::move(message)); }

bool tag_is(const Tag& tag, const char (&text)[5]) { return std::memcmp(tag.data(), text, 4) == 0; }


RaexRecord read_raex(const std::uint8_t* p) {
    RaexRecord r;
    std::int16_t* fields[] = {&r.grip0,      &r.grip1,      &r.scabbard0,  &r.scabbard1,  &r.unknown_08,
                              &r.texture_id, &r.v_vertex,   &r.v_size,     &r.taunt_id,   &r.unknown_12,
                              &r.unknown_14, &r.unknown_16, &r.range_min,  &r.range_ideal, &r.range_max};
    for (std::size_t i = 0; i < 15; ++i) *fields[i] = load_i16le(p + 2 * i);
    return r;
}

RavcRecord read_ravc(const std::uint8_t* p) {
    RavcRecord r;
    r.offset_x = static_cast<std::int8_t>(p[0]);
    r.offset_y = static_cast<std::int8_t>(p[1]);
    r.offset_z = static_cast<std::int8_t>(p[2]);
    r.vertex = load_u16le(p + 3);
    r.radius = load_u32le(p + 5);
    return r;
}

MpobRecord read_mpob(const std::uint8_t* p) {
    MpobRecord r;
    r.id = load_u32le(p);
    r.object_type = p[4];
    r.is_active = p[5];
    std::memcpy(r.script_name.data(), p + 6, 9);
    std::memcpy(r.model_name.data(), p + 15, 9);
    r.is_static = p[24];
    r.word_19 = load_u16le(p + 25);
    r.pos_x = load_i24le(p + 27);
    r.byte_1e = p[30];
    r.pos_y = load_i24le(p + 31);
    r.byte_22 = p[34];
    r.pos_z = load_u24le(p + 35);
    r.angle_x = load_u32le(p + 38);
    r.angle_y = load_u32le(p + 42);
    r.angle_z = load_u32le(p + 46);
    r.texture_word = load_u16le(p + 50);
    r.texture_id = (r.texture_word & 0x8000u) ? 0 : static_cast<std::uint8_t>(r.texture_word >> 7);
    r.image_id = static_cast<std::uint8_t>(r.texture_word & 0x7Fu);
    std::int16_t* words[] = {&r.intensity, &r.radius, &r.model_id, &r.world_id, &r.red, &r.green, &r.blue};
    for (std::size_t i = 0; i < 7; ++i) *words[i] = load_i16le(p + 52 + 2 * i);
    return r;
}

MpsoRecord read_mpso(const std::uint8_t* p) {
    MpsoRecord r;
    r.id = load_u32le(p);
    std::memcpy(r.model_name.data(), p + 4, 12);
    r.pos_x = load_i24le(p + 16);
    r.pos_y = load_i24le(p + 20);
    r.pos_z = load_u24le(p + 24);
    for (std::size_t i = 0; i < 9; ++i) r.rotation_matrix[i] = load_i32le(p + 28 + 4 * i);
    r.trailing = {p[64], p[65]};
    return r;
}

MpslRecord read_mpsl(const std::uint8_t* p) {
    MpslRecord r;
    r.link = load_u32le(p);
    r.world_id = load_u32le(p + 4);
    for (std::size_t i = 0; i < 3; ++i) r.engine_position[i] = load_i32le(p + 8 + 4 * i);
    r.radius = load_i16le(p + 20);
    r.field_16 = load_i16le(p + 22);
    for (std::size_t i = 0; i < 3; ++i) r.rgb[i] = load_i16le(p + 24 + 2 * i);
    r.field_1e = p[30];
    r.active = p[31];
    std::memcpy(r.field_20.data(), p + 32, 6);
    std::memcpy(r.field_26.data(), p + 38, 4);
    return r;
}

// Reads a u32 count and that many fixed-size records. The error text names what ran out.
template <class R, class Reader>
bool read_counted(Bytes payload, Reader reader, std::vector<R>& out, std::size_t& used, std::string& error) {
    if (payload.size() < 4) {
        error = "record count needs 4 bytes, have " + std::to_string(payload.size());
        return false;
    }
    const std::uint32_t count = load_u32le(payload.data());
    std::size_t pos = 4;
    // The count is checked against the payload before anything is reserved.
    const std::size_t fit = (payload.size() - 4) / R::size;
    if (count > fit) {
        error = "record " + std::to_string(fit) + " of " + std::to_string(count) + " needs " +
                std::to_string(R::size) + " bytes, have " + std::to_string(payload.size() - 4 - fit * R::size);
        return false;
    }
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        out.push_back(reader(payload.data() + pos));
        pos += R::size;
    }
    used = pos;
    return true;
}

std::vector<std::uint8_t> copy(Bytes payload) { return {payload.begin(), payload.end()}; }

KvxSection raw(KvxSectionHeader header, SectionKind kind, Bytes payload) {
    KvxSection s;
    s.header = header;
    s.kind = kind;
    s.payload = copy(payload);
    return s;
}

template <class R>
KvxSection typed(KvxSectionHeader header, SectionKind kind, std::vector<R> records) {
    KvxSection s;
    s.header = header;
    s.kind = kind;
    s.records = std::move(records);
    return s;
}

template <class R, class Reader>
KvxSection decode_sequence(KvxSectionHeader header, Bytes payload, Reader reader, SectionKind typed_kind,
                           SectionKind raw_kind, const char* name, KvxLog* log) {
    const std::size_t left = payload.size() % R::size;
    if (left != 0) {
        debug(log, std::string(name) + " typed parse left " + std::to_string(left) +
                       " trailing bytes, treating as raw data");
        return raw(header, raw_kind, payload);
    }
    std::vector<R> records;
    records.reserve(payload.size() / R::size);
    for (std::size_t pos = 0; pos < payload.size(); pos += R::size) records.push_back(reader(payload.data() + pos));
    return typed(header, typed_kind, std::move(records));
}

void log_mpob_record(KvxLog* log, std::size_t i, const MpobRecord& r) {
    debug(log, "MPOB record " + std::to_string(i) + " script='" + name_text(r.script_name) + "' model='" +
                   name_text(r.model_name) + "' static=" + std::to_string(r.is_static) + " pos=(" +
                   std::to_string(r.pos_x) + ", " + std::to_string(r.pos_y) + ", " + std::to_string(r.pos_z) + ")");
}

KvxSection decode_mpob(KvxSectionHeader header, Bytes payload, KvxLog* log) {
    std::vector<MpobRecord> records;
    std::size_t used = 0;
    std::string error;
    if (!read_counted(payload, read_mpob, records, used, error)) {
        // The records before the one that ran out were decoded (and logged) before the failure.
        if (log && payload.size() >= 4) {
            const std::size_t whole =
                std::min<std::size_t>(load_u32le(payload.data()), (payload.size() - 4) / MpobRecord::size);
            for (std::size_t i = 0; i < whole; ++i)
                log_mpob_record(log, i, read_mpob(payload.data() + 4 + i * MpobRecord::size));
        }
        debug(log, "Failed to parse MPOB records: " + error + ", treating as raw data");
        return raw(header, SectionKind::MpobRaw, payload);
    }
    if (log) {
        for (std::size_t i = 0; i < records.size(); ++i) log_mpob_record(log, i, records[i]);
        const std::string done = "Successfully parsed " + std::to_string(records.size()) + " MPOB records";
        debug(log, done);
        debug(log, done);
    }
    return typed(header, SectionKind::Mpob, std::move(records));
}

template <class R, class Reader>
KvxSection decode_exact(KvxSectionHeader header, Bytes payload, Reader reader, SectionKind typed_kind,
                        SectionKind raw_kind, const char* name, KvxLog* log) {
    std::vector<R> records;
    std::size_t used = 0;
    std::string error;
    if (!read_counted(payload, reader, records, used, error)) {
        debug(log, std::string("Failed to parse ") + name + " records: " + error + ", treating as raw data");
        return raw(header, raw_kind, payload);
    }
    if (used != payload.size()) {
        debug(log, std::string(name) + " typed parse left " + std::to_string(payload.size() - used) +
                       " trailing bytes, treating as raw data");
        return raw(header, raw_kind, payload);
    }
    return typed(header, typed_kind, std::move(records));
}

KvxSection decode_mpso(KvxSectionHeader header, Bytes payload, KvxLog* log) {
    std::vector<MpsoRecord> records;
    std::size_t used = 0;
    std::string error;
    if (!read_counted(payload, read_mpso, records, used, error)) {
        debug(log, "Failed to parse MPSO records: " + error + ", returning empty record list");
        return typed(header, SectionKind::Mpso, std::vector<MpsoRecord>{});
    }
    debug(log, "Successfully parsed " + std::to_string(records.size()) + " MPSO records");
    return typed(header, SectionKind::Mpso, std::move(records));
}

KvxSection decode_flat(KvxSectionHeader header, Bytes payload) {
    if (payload.size() < 1024) return raw(header, SectionKind::FlatRaw, payload);
    std::uint64_t total = 0;
    for (std::size_t j = 0; j < 512; ++j) total += load_u16le(payload.data() + 2 * j);
    if (payload.size() != 1024 + 3 * total) return raw(header, SectionKind::FlatRaw, payload);
    std::vector<FlatAttribute> entries;
    entries.reserve(total);
    std::size_t pos = 1024;
    for (std::size_t j = 0; j < 512; ++j) {
        const std::uint16_t count = load_u16le(payload.data() + 2 * j);
        for (std::uint16_t n = 0; n < count; ++n, pos += 3) {
            entries.push_back({static_cast<std::uint16_t>(j), payload[pos], payload[pos + 1], payload[pos + 2]});
        }
    }
    return typed(header, SectionKind::Flat, std::move(entries));
}

struct RawTag {
    const char* tag;
    SectionKind kind;
};
constexpr RawTag kRawTags[] = {
    {"RAFS", SectionKind::Rafs}, {"RAST", SectionKind::Rast}, {"RASB", SectionKind::Rasb},
    {"RAVA", SectionKind::Rava}, {"RASC", SectionKind::Rasc}, {"RAHK", SectionKind::Rahk},
    {"RALC", SectionKind::Ralc}, {"RAAT", SectionKind::Raat}, {"RAAN", SectionKind::Raan},
    {"RAGR", SectionKind::Ragr}, {"RANM", SectionKind::Ranm}, {"MPSF", SectionKind::Mpsf},
    {"MPF ", SectionKind::Mpsf}, {"MPMK", SectionKind::Mpmk}, {"MPM ", SectionKind::Mpmk},
    {"MPSZ", SectionKind::Mpsz}, {"WDNM", SectionKind::Wdnm},
};

KvxSection decode_section(KvxSectionHeader header, Bytes payload, KvxLog* log) {
    const Tag& tag = header.tag;
    if (tag_is(tag, "RAEX"))
        return decode_sequence<RaexRecord>(header, payload, read_raex, SectionKind::Raex, SectionKind::RaexRaw,
                                           "RAEX", log);
    if (tag_is(tag, "RAVC"))
        return decode_sequence<RavcRecord>(header, payload, read_ravc, SectionKind::Ravc, SectionKind::RavcRaw,
                                           "RAVC", log);
    if (tag_is(tag, "MPOB")) return decode_mpob(header, payload, log);
    if (tag_is(tag, "MPRP"))
        return decode_exact<MprpRecord>(header, payload, read_mprp, SectionKind::Mprp, SectionKind::MprpRaw,
                                        "MPRP", log);
    if (tag_is(tag, "MPSL") || tag_is(tag, "MPL "))
        return decode_exact<MpslRecord>(header, payload, read_mpsl, SectionKind::Mpsl, SectionKind::MpslRaw,
                                        "MPSL", log);
    if (tag_is(tag, "MPSO")) return decode_mpso(header, payload, log);
    if (tag_is(tag, "FLAT")) return decode_flat(header, payload);
    for (const RawTag& r : kRawTags) {
        if (std::memcmp(tag.data(), r.tag, 4) == 0) return raw(header, r.kind, payload);
    }
    return raw(header, SectionKind::Raw, payload);
}

}  // namespace

MprpRecord read_mprp(const std::uint8_t* p) {
    MprpRecord r;
    r.id = load_u32le(p);
    r.unknown0 = p[4];
    r.pos_x = load_i24le(p + 5);
    r.byte_08 = p[8];
    r.pos_y = load_i24le(p + 9);
    r.byte_0c = p[12];
    r.pos_z = load_u24le(p + 13);
    r.angle_y = load_i32le(p + 16);
    r.rope_type = load_i32le(p + 20);
    r.swing = load_i32le(p + 24);
    r.speed = load_i32le(p + 28);
    r.length = load_i16le(p + 32);
    r.static_model = name_text(Bytes(p + 34, 9));
    r.rope_model = name_text(Bytes(p + 43, 9));
    for (std::size_t i = 0; i < 7; ++i) r.unknown1[i] = load_i32le(p + 52 + 4 * i);
    return r;
}

std::array<std::int16_t, 15> RaexRecord::values() const {
    return {grip0,      grip1,      scabbard0,  scabbard1, unknown_08,  texture_id, v_vertex, v_size,
            taunt_id,   unknown_12, unknown_14, unknown_16, range_min, range_ideal, range_max};
}

std::string utf8_lossy(Bytes bytes) { return lossy::utf8(bytes); }

std::string name_text(Bytes field) { return lossy::utf8_trim_nul(field); }

std::string KvxSection::tag_text() const { return utf8_lossy(Bytes(header.tag.data(), 4)); }

const KvxSection* KvxMap::first(SectionKind kind) const {
    for (const KvxSection& s : sections) {
        if (s.kind == kind) return &s;
    }
    return nullptr;
}

Bytes KvxMap::payload_of(SectionKind kind) const {
    const KvxSection* s = first(kind);
    return s ? Bytes(s->payload) : Bytes();
}

OlvexResult<KvxMap> load_kvx(Bytes file, KvxLog* log) {
    parser::ParsedSections parsed = parser::parse_kvx_sections(file, log);
    if (!parsed.remaining.empty()) {
        emit(log, KvxLogLine::Level::Warn, kLoaderTarget,
             std::to_string(parsed.remaining.size()) + " bytes remaining unparsed");
    }
    KvxMap map;
    map.sections = std::move(parsed.sections);
    return map;
}

}  // namespace olvex::import::kvx

namespace olvex::import::kvx::parser {

ParsedSections parse_kvx_sections(Bytes file, KvxLog* log) {
    ParsedSections out;
    std::size_t pos = 0;
    while (file.size() - pos >= 8) {
        KvxSectionHeader header;
        std::memcpy(header.tag.data(), file.data() + pos, 4);
        header.data_length = load_u32be(file.data() + pos + 4);
        if (tag_is(header.tag, "END ")) {
            KvxSection end;
            end.header = header;
            end.kind = SectionKind::End;
            out.sections.push_back(std::move(end));
            pos += 8;
            break;
        }
        const std::size_t have = file.size() - pos - 8;
        if (header.data_length > have) {
            emit(log, KvxLogLine::Level::Trace, kParserTarget,
                 "Not enough data for section (need " + std::to_string(header.data_length) + ", have " +
                     std::to_string(have) + ")");
            break;
        }
        out.sections.push_back(decode_section(header, file.subspan(pos + 8, header.data_length), log));
        pos += 8 + header.data_length;
    }
    emit(log, KvxLogLine::Level::Debug, kParserTarget, "Parsed " + std::to_string(out.sections.size()) + " sections");
    out.remaining = file.subspan(pos);
    return out;
}

}  // namespace olvex::import::kvx::parser
