#pragma once
// Map/scene files (KVX): a flat run of tagged sections (4-byte tag, big-endian
// length, payload). Seven kinds of section are decoded into records; every
// other section keeps its payload bytes. Loading never fails: damage only
// shortens the section list or keeps a section raw.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "formats/import/error.hpp"

namespace olvex::import::kvx {

using Bytes = std::span<const std::uint8_t>;
using Tag = std::array<std::uint8_t, 4>;

// A message the parser would log; the caller decides where it goes.
struct KvxLogLine {
    enum class Level : std::uint8_t { Trace, Debug, Info, Warn };
    Level level;
    std::string target;
    std::string message;
    bool operator==(const KvxLogLine&) const = default;
};
using KvxLog = std::vector<KvxLogLine>;

struct KvxSectionHeader {
    Tag tag{};
    std::uint32_t data_length = 0;
    std::optional<std::uint32_t> record_count;  // never filled by the parser
    bool operator==(const KvxSectionHeader&) const = default;
};

// Section kinds in declaration order; readers tell sections apart by kind.
enum class SectionKind : std::uint8_t {
    Raw, Rafs, Rast, Rasb, Rava, Rasc, Rahk, Ralc, RaexRaw, Raex, Raat, Raan, Ragr, Ranm, RavcRaw, Ravc,
    MpobRaw, Mpob, MprpRaw, Mprp, Mpso, MpslRaw, Mpsl, Mpsf, Mpmk, Mpsz, Wdnm, FlatRaw, Flat, End,
};

struct RaexRecord {
    std::int16_t grip0 = 0, grip1 = 0, scabbard0 = 0, scabbard1 = 0, unknown_08 = 0, texture_id = 0, v_vertex = 0,
                 v_size = 0, taunt_id = 0, unknown_12 = 0, unknown_14 = 0, unknown_16 = 0, range_min = 0,
                 range_ideal = 0, range_max = 0;
    static constexpr std::size_t size = 30;
    // The fifteen values in record order.
    std::array<std::int16_t, 15> values() const;
    bool operator==(const RaexRecord&) const = default;
};

struct RavcRecord {
    std::int8_t offset_x = 0, offset_y = 0, offset_z = 0;
    std::uint16_t vertex = 0;
    std::uint32_t radius = 0;
    static constexpr std::size_t size = 9;
    bool operator==(const RavcRecord&) const = default;
};

struct MpobRecord {
    std::uint32_t id = 0;
    std::uint8_t object_type = 0, is_active = 0;
    std::array<std::uint8_t, 9> script_name{}, model_name{};
    std::uint8_t is_static = 0;
    std::uint16_t word_19 = 0;
    std::int32_t pos_x = 0;
    std::uint8_t byte_1e = 0;
    std::int32_t pos_y = 0;
    std::uint8_t byte_22 = 0;
    std::uint32_t pos_z = 0;
    std::uint32_t angle_x = 0, angle_y = 0, angle_z = 0;
    std::uint16_t texture_word = 0;
    std::uint8_t texture_id = 0, image_id = 0;  // derived from texture_word
    std::int16_t intensity = 0, radius = 0, model_id = 0, world_id = 0, red = 0, green = 0, blue = 0;
    static constexpr std::size_t size = 66;
    bool operator==(const MpobRecord&) const = default;
};

struct MprpRecord {
    std::uint32_t id = 0;
    std::uint8_t unknown0 = 0;
    std::int32_t pos_x = 0;
    std::uint8_t byte_08 = 0;
    std::int32_t pos_y = 0;
    std::uint8_t byte_0c = 0;
    std::uint32_t pos_z = 0;
    std::int32_t angle_y = 0, rope_type = 0, swing = 0, speed = 0;
    std::int16_t length = 0;
    std::string static_model, rope_model;  // name fields as text
    std::array<std::int32_t, 7> unknown1{};
    static constexpr std::size_t size = 80;
    bool operator==(const MprpRecord&) const = default;
};

struct MpsoRecord {
    std::uint32_t id = 0;
    std::array<std::uint8_t, 12> model_name{};
    std::int32_t pos_x = 0, pos_y = 0;
    std::uint32_t pos_z = 0;
    std::array<std::int32_t, 9> rotation_matrix{};
    std::array<std::uint8_t, 2> trailing{};
    static constexpr std::size_t size = 66;
    bool operator==(const MpsoRecord&) const = default;
};

struct MpslRecord {
    std::uint32_t link = 0, world_id = 0;
    std::array<std::int32_t, 3> engine_position{};
    std::int16_t radius = 0, field_16 = 0;
    std::array<std::int16_t, 3> rgb{};
    std::uint8_t field_1e = 0, active = 0;
    std::array<std::uint8_t, 6> field_20{};
    std::array<std::uint8_t, 4> field_26{};
    static constexpr std::size_t size = 42;
    bool operator==(const MpslRecord&) const = default;
};

struct FlatAttribute {
    std::uint16_t archive_id = 0;
    std::uint8_t image_id = 0, flags = 0, alpha_byte = 0;
    bool operator==(const FlatAttribute&) const = default;
};

using KvxRecords = std::variant<std::monostate, std::vector<RaexRecord>, std::vector<RavcRecord>,
                                std::vector<MpobRecord>, std::vector<MprpRecord>, std::vector<MpsoRecord>,
                                std::vector<MpslRecord>, std::vector<FlatAttribute>>;

struct KvxSection {
    KvxSectionHeader header;
    SectionKind kind = SectionKind::Raw;
    std::vector<std::uint8_t> payload;  // kinds kept as bytes (empty for typed kinds and End)
    KvxRecords records;                 // typed kinds only

    // The records of a typed section, or null when this section holds other ones.
    template <class R>
    const std::vector<R>* records_as() const { return std::get_if<std::vector<R>>(&records); }
    std::string tag_text() const;  // the tag as UTF-8 with replacement, untrimmed
};

struct KvxMap {
    std::vector<KvxSection> sections;

    // The first section of a kind, or null when the kind does not occur.
    const KvxSection* first(SectionKind kind) const;
    // The script header: the first section of the raw kind.
    const KvxSection* script_header() const { return first(SectionKind::Raw); }
    // The payload of the first section of a kind, empty when absent.
    Bytes payload_of(SectionKind kind) const;
};

// One rope record from its MprpRecord::size bytes.
MprpRecord read_mprp(const std::uint8_t* p);

// Fixed-width name field as text: UTF-8 with replacement, NULs trimmed at both ends only.
std::string name_text(Bytes field);
// UTF-8 decoding with each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(Bytes bytes);

// Sign-extended and zero-extended 3-byte little-endian values.
inline std::int32_t load_i24le(const std::uint8_t* p) {
    std::uint32_t v = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
    return static_cast<std::int32_t>((v ^ 0x800000u) - 0x800000u);
}
inline std::uint32_t load_u24le(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
}

// Loads a whole map file; never fails. Unparsed bytes are reported in the log.
OlvexResult<KvxMap> load_kvx(Bytes file, KvxLog* log = nullptr);

}  // namespace olvex::import::kvx

namespace olvex::import::kvx::parser {

struct ParsedSections {
    std::vector<KvxSection> sections;
    Bytes remaining;  // the unread tail of the input
};

// Splits a file into its sections, decoding the typed ones. Never fails.
ParsedSections parse_kvx_sections(Bytes file, KvxLog* log = nullptr);

}  // namespace olvex::import::kvx::parser
