// labels: maps
#include "formats/import/kvx/kvx_container.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/kvx_sample.hpp"
#include "fixtures/kvx_writer.hpp"

namespace kvx = olvex::import::kvx;
using kelva_fixtures::ByteSink;
using kelva_fixtures::ByteVec;
using kelva_fixtures::KvxWriter;
using kvx::SectionKind;

namespace {

kvx::KvxMap load(const ByteVec& bytes, kvx::KvxLog* log = nullptr) {
    auto result = kvx::load_kvx(bytes, log);
    EXPECT_TRUE(result.ok());
    return std::move(result).value();
}

std::vector<SectionKind> kinds(const kvx::KvxMap& map) {
    std::vector<SectionKind> out;
    for (const auto& s : map.sections) out.push_back(s.kind);
    return out;
}

bool logged(const kvx::KvxLog& log, const std::string& message) {
    return std::any_of(log.begin(), log.end(), [&](const kvx::KvxLogLine& l) { return l.message == message; });
}

std::string warning(const kvx::KvxLog& log) {
    for (const auto& l : log) {
        if (l.level == kvx::KvxLogLine::Level::Warn) return l.target + ": " + l.message;
    }
    return {};
}

std::array<std::uint8_t, 9> name9(const std::string& s) {
    std::array<std::uint8_t, 9> out{};
    std::copy_n(s.begin(), std::min<std::size_t>(9, s.size()), out.begin());
    return out;
}

}  // namespace

TEST(KvxContainer, EndRulesAndLeftoverWarnings) {
    struct Case {
        const char* what;
        ByteVec file;
        std::vector<SectionKind> kinds;
        std::string warning;
    };
    const Case cases[] = {
        {"empty file", {}, {}, ""},
        {"fewer than 8 bytes", {'R', 'A', 'H', 'D', 0}, {}, "olvex::import::kvx: 5 bytes remaining unparsed"},
        {"END with a huge length ends normally", KvxWriter().section("RAST", {1, 2}).end(0xFFFFFFFF).bytes(), {SectionKind::Rast, SectionKind::End}, ""},
        {"bytes after END are counted", KvxWriter().end(3).raw_bytes({9, 9, 9}).bytes(), {SectionKind::End},
         "olvex::import::kvx: 3 bytes remaining unparsed"},
        {"sections that end the input without END", KvxWriter().section("RAST", {1}).section("ABCD", {}).bytes(),
         {SectionKind::Rast, SectionKind::Raw}, ""},
        {"overlong section stops at its header",
         KvxWriter().section("RASB", {1, 2, 3, 4}).section_with_length("RASC", 10, {1, 2, 3}).bytes(),
         {SectionKind::Rasb}, "olvex::import::kvx: 11 bytes remaining unparsed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvx::KvxLog log;
        const auto map = load(c.file, &log);
        EXPECT_EQ(kinds(map), c.kinds);
        EXPECT_EQ(warning(log), c.warning);
    }
}

TEST(KvxContainer, OverlongSectionIsTracedWithNeedAndHave) {
    kvx::KvxLog log;
    load(KvxWriter().section_with_length("RASC", 10, {1, 2, 3}).bytes(), &log);
    EXPECT_TRUE(logged(log, "Not enough data for section (need 10, have 3)"));
    EXPECT_TRUE(logged(log, "Parsed 0 sections"));
    // The count includes the END section.
    kvx::KvxLog end_log;
    load(KvxWriter().section("RAST", {}).end().bytes(), &end_log);
    EXPECT_TRUE(logged(end_log, "Parsed 2 sections"));
}

TEST(KvxContainer, TagsMapToKindsAndDuplicatesAreKept) {
    const auto map = load(KvxWriter()
                              .section("ABCD", {7})
                              .section("RAHD", {1})
                              .section("MPL ", kelva_fixtures::mpsl_payload({}))
                              .section("MPF ", {2})
                              .section("MPM ", {3})
                              .section("MPSF", {4})
                              .section("RAST", {5})
                              .section("RAST", {6})
                              .section("RAFS", {})
                              .end()
                              .bytes());
    EXPECT_EQ(kinds(map), (std::vector<SectionKind>{SectionKind::Raw, SectionKind::Raw, SectionKind::Mpsl,
                                                    SectionKind::Mpsf, SectionKind::Mpmk, SectionKind::Mpsf,
                                                    SectionKind::Rast, SectionKind::Rast, SectionKind::Rafs,
                                                    SectionKind::End}));
    // The first raw section stands for the script header, whatever its tag.
    EXPECT_EQ(map.script_header()->tag_text(), "ABCD");
    EXPECT_EQ(map.sections[1].tag_text(), "RAHD");
    const auto rast = map.payload_of(SectionKind::Rast);
    EXPECT_EQ(ByteVec(rast.begin(), rast.end()), ByteVec{5});
    EXPECT_TRUE(map.payload_of(SectionKind::Rava).empty());
    EXPECT_EQ(map.first(SectionKind::Rasc), nullptr);
    EXPECT_EQ(map.sections[3].header.data_length, 1u);
    EXPECT_FALSE(map.sections[3].header.record_count.has_value());
}

TEST(KvxContainer, TypedSectionsFallBackToRawOrEmpty) {
    ByteVec count0_extra = {0, 0, 0, 0, 0xAA};
    ByteVec ravc10(10, 1);
    ByteVec flat_zero(1024, 0);
    ByteVec flat_claims_one(1024, 0);
    flat_claims_one[0] = 1;
    struct Case {
        const char* tag;
        ByteVec payload;
        SectionKind kind;
        std::size_t records;  // records of a typed kind
        std::string message;  // a debug line that must be logged ("" for none)
    };
    const Case cases[] = {
        {"RAEX", {}, SectionKind::Raex, 0, ""},
        {"RAVC", {}, SectionKind::Ravc, 0, ""},
        {"RAVC", ravc10, SectionKind::RavcRaw, 0, "RAVC typed parse left 1 trailing bytes, treating as raw data"},
        {"RAEX", ByteVec(31, 0), SectionKind::RaexRaw, 0, "RAEX typed parse left 1 trailing bytes, treating as raw data"},
        {"MPOB", {}, SectionKind::MpobRaw, 0, ""},
        {"MPRP", {}, SectionKind::MprpRaw, 0, ""},
        {"MPSL", {}, SectionKind::MpslRaw, 0, ""},
        {"MPSO", {}, SectionKind::Mpso, 0, ""},
        {"FLAT", {}, SectionKind::FlatRaw, 0, ""},
        {"MPOB", {0, 0, 0, 0}, SectionKind::Mpob, 0, "Successfully parsed 0 MPOB records"},
        {"MPRP", {0, 0, 0, 0}, SectionKind::Mprp, 0, ""},
        {"MPOB", count0_extra, SectionKind::Mpob, 0, ""},
        {"MPRP", count0_extra, SectionKind::MprpRaw, 0, "MPRP typed parse left 1 trailing bytes, treating as raw data"},
        {"MPSL", count0_extra, SectionKind::MpslRaw, 0, "MPSL typed parse left 1 trailing bytes, treating as raw data"},
        {"MPL ", count0_extra, SectionKind::MpslRaw, 0, "MPSL typed parse left 1 trailing bytes, treating as raw data"},
        {"MPSO", {5, 0, 0, 0, 1}, SectionKind::Mpso, 0, ""},
        {"MPOB", {0xFF, 0xFF, 0xFF, 0xFF}, SectionKind::MpobRaw, 0, ""},
        {"FLAT", flat_zero, SectionKind::Flat, 0, ""},
        {"FLAT", flat_claims_one, SectionKind::FlatRaw, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " with " + std::to_string(c.payload.size()) + " bytes");
        kvx::KvxLog log;
        const auto map = load(KvxWriter().section(c.tag, c.payload).bytes(), &log);
        ASSERT_EQ(map.sections.size(), 1u);
        const auto& s = map.sections[0];
        EXPECT_EQ(s.kind, c.kind);
        if (std::holds_alternative<std::monostate>(s.records)) {
            EXPECT_EQ(s.payload, c.payload);
        } else {
            EXPECT_TRUE(s.payload.empty());
        }
        if (!c.message.empty()) {
            EXPECT_TRUE(logged(log, c.message)) << c.message;
        }
    }
}

TEST(KvxContainer, FailedCountedParsesSayWhat) {
    struct Case {
        const char* tag;
        const char* prefix;
        const char* suffix;
    };
    const Case cases[] = {
        {"MPOB", "Failed to parse MPOB records: ", ", treating as raw data"},
        {"MPRP", "Failed to parse MPRP records: ", ", treating as raw data"},
        {"MPSL", "Failed to parse MPSL records: ", ", treating as raw data"},
        {"MPSO", "Failed to parse MPSO records: ", ", returning empty record list"},
    };
    for (const auto& c : cases) {
        kvx::KvxLog log;
        load(KvxWriter().section(c.tag, {1, 0, 0, 0, 9}).bytes(), &log);
        const bool found = std::any_of(log.begin(), log.end(), [&](const kvx::KvxLogLine& l) {
            return l.message.starts_with(c.prefix) && l.message.ends_with(c.suffix) &&
                   l.target == "olvex::import::kvx::parser" && l.level == kvx::KvxLogLine::Level::Debug;
        });
        EXPECT_TRUE(found) << c.tag;
    }
}

TEST(KvxContainer, RecordFieldsDecode) {
    kvx::MpobRecord ob;
    ob.id = 0x01020304;
    ob.object_type = 3;
    ob.is_active = 1;
    ob.script_name = name9("GUARD");
    ob.model_name = name9("GUARD.3D");
    ob.is_static = 1;
    ob.word_19 = 0xBEEF;
    ob.pos_x = -1;
    ob.byte_1e = 0x1E;
    ob.pos_y = -8388608;
    ob.byte_22 = 0x22;
    ob.pos_z = 16777215;
    ob.angle_x = 1;
    ob.angle_y = 2048;
    ob.angle_z = 0xFFFFFFFF;
    ob.texture_word = 0x0185;
    ob.intensity = -5;
    ob.radius = 300;
    ob.model_id = 7;
    ob.world_id = 2;
    ob.red = 255;
    ob.green = -1;
    ob.blue = 0;
    auto ob2 = ob;
    ob2.texture_word = 0x8001;

    kvx::MprpRecord rope;
    rope.id = 9;
    rope.unknown0 = 4;
    rope.pos_x = 100;
    rope.pos_y = -100;
    rope.pos_z = 5;
    rope.angle_y = -1;
    rope.rope_type = 2;
    rope.swing = 3;
    rope.speed = 4;
    rope.length = -2;
    rope.static_model = "POST";
    rope.rope_model = "ROPE";
    rope.unknown1 = {1, 2, 3, 4, 5, 6, -7};

    kvx::MpsoRecord so;
    so.id = 77;
    so.model_name = {'T', 'R', 'E', 'E', '.', '3', 'D', 0, 0, 0, 0, 0};
    so.pos_x = 100;
    so.pos_y = -40;
    so.pos_z = 8388608;
    so.rotation_matrix = {1, 0, 0, 0, 1, 0, 0, 0, -1};
    so.trailing = {0xAB, 0xCD};

    kvx::MpslRecord light;
    light.link = 1;
    light.world_id = 4;
    light.engine_position = {10, -20, 30};
    light.radius = 500;
    light.field_16 = -3;
    light.rgb = {255, 128, -1};
    light.field_1e = 9;
    light.active = 1;
    light.field_20 = {1, 2, 3, 4, 5, 6};
    light.field_26 = {7, 8, 9, 10};

    kvx::RaexRecord ex;
    ex.grip0 = -1;
    ex.texture_id = 12;
    ex.range_max = 32767;
    kvx::RavcRecord vol{-2, 3, -128, 513, 0xFFFFFFFF};

    const auto map = load(KvxWriter()
                              .section("MPOB", kelva_fixtures::mpob_payload({ob, ob2}))
                              .section("MPRP", kelva_fixtures::mprp_payload({rope}))
                              .section("MPSO", kelva_fixtures::mpso_payload({so}))
                              .section("MPSL", kelva_fixtures::mpsl_payload({light}))
                              .section("RAEX", kelva_fixtures::raex_payload({ex, ex}))
                              .section("RAVC", kelva_fixtures::ravc_payload({vol}))
                              .end()
                              .bytes());
    ASSERT_EQ(map.sections.size(), 7u);
    auto obs = *map.sections[0].records_as<kvx::MpobRecord>();
    ASSERT_EQ(obs.size(), 2u);
    ob.texture_id = 3;
    ob.image_id = 5;
    EXPECT_EQ(obs[0], ob);
    EXPECT_EQ(obs[1].texture_id, 0);
    EXPECT_EQ(obs[1].image_id, 1);
    EXPECT_EQ(kvx::name_text(obs[0].script_name), "GUARD");
    EXPECT_EQ(*map.sections[1].records_as<kvx::MprpRecord>(), std::vector<kvx::MprpRecord>{rope});
    EXPECT_EQ(*map.sections[2].records_as<kvx::MpsoRecord>(), std::vector<kvx::MpsoRecord>{so});
    EXPECT_EQ(*map.sections[3].records_as<kvx::MpslRecord>(), std::vector<kvx::MpslRecord>{light});
    EXPECT_EQ(*map.sections[4].records_as<kvx::RaexRecord>(), (std::vector<kvx::RaexRecord>{ex, ex}));
    EXPECT_EQ(*map.sections[5].records_as<kvx::RavcRecord>(), std::vector<kvx::RavcRecord>{vol});
}

TEST(KvxContainer, TwentyFourBitCoordinatesSignAndZeroExtend) {
    const std::uint8_t ff[3] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(kvx::load_i24le(ff), -1);
    EXPECT_EQ(kvx::load_u24le(ff), 16777215u);
    const std::uint8_t top[3] = {0x00, 0x00, 0x80};
    EXPECT_EQ(kvx::load_i24le(top), -8388608);
    const std::uint8_t max[3] = {0xFF, 0xFF, 0x7F};
    EXPECT_EQ(kvx::load_i24le(max), 8388607);
}

TEST(KvxContainer, FlatEntriesFollowSlotOrder) {
    const std::vector<kvx::FlatAttribute> entries = {{3, 5, 1, 200}, {3, 6, 0, 0}, {511, 127, 2, 9}, {0, 1, 1, 1}};
    const auto map = load(KvxWriter().section("FLAT", kelva_fixtures::flat_payload(entries)).bytes());
    const auto* got = map.sections[0].records_as<kvx::FlatAttribute>();
    ASSERT_NE(got, nullptr);
    const std::vector<kvx::FlatAttribute> expected = {{0, 1, 1, 1}, {3, 5, 1, 200}, {3, 6, 0, 0}, {511, 127, 2, 9}};
    EXPECT_EQ(*got, expected);
}

TEST(KvxContainer, NameTextTrimsOnlyOuterNulsAndReplacesBadBytes) {
    struct Case {
        ByteVec field;
        std::string text;
    };
    const Case cases[] = {
        {{'A', 'B', 0, 0, 0, 0, 0, 0, 0}, "AB"},
        {ByteVec(9, 0), ""},
        {{0, 'A', 0, 'B', 0}, std::string("A\0B", 3)},
        {{'A', 0xFF, 'B'}, "A\xEF\xBF\xBD" "B"},
        {{0xE2, 0x82}, "\xEF\xBF\xBD"},              // a cut-short sequence is one replacement
        {{0xC0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // an overlong form is two
        {{0xE2, 0x82, 0xAC}, "\xE2\x82\xAC"},
        {{0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogates are refused
        {{0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(kvx::name_text(c.field), c.text);
}

TEST(KvxContainer, MpobLogsEachRecordAndTwoSummaries) {
    kvx::MpobRecord ob;
    ob.script_name = name9("DOOR");
    ob.model_name = name9("DOOR.3D");
    ob.is_static = 1;
    ob.pos_x = -1;
    ob.pos_y = 2;
    ob.pos_z = 16777215;
    kvx::KvxLog log;
    load(KvxWriter().section("MPOB", kelva_fixtures::mpob_payload({ob})).bytes(), &log);
    EXPECT_TRUE(logged(log, "MPOB record 0 script='DOOR' model='DOOR.3D' static=1 pos=(-1, 2, 16777215)"));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const auto& l) { return l.message == "Successfully parsed 1 MPOB records"; }),
              2);

    // A count that runs past the payload: the whole records before it are logged, then the failure.
    ByteVec short_payload = kelva_fixtures::mpob_payload({ob});
    short_payload[0] = 2;
    short_payload.push_back(0);
    kvx::KvxLog short_log;
    const auto map = load(KvxWriter().section("MPOB", short_payload).bytes(), &short_log);
    EXPECT_EQ(map.sections.at(0).kind, SectionKind::MpobRaw);
    std::vector<std::string> messages;
    for (const auto& l : short_log) {
        if (l.message.starts_with("MPOB record") || l.message.starts_with("Failed")) messages.push_back(l.message);
    }
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "MPOB record 0 script='DOOR' model='DOOR.3D' static=1 pos=(-1, 2, 16777215)");
    EXPECT_TRUE(messages[1].starts_with("Failed to parse MPOB records: ")) << messages[1];
}

TEST(KvxContainer, SampleMapDecodesEverySectionKind) {
    kvx::KvxLog log;
    const auto map = load(kelva_fixtures::sample_kvx_map(), &log);
    EXPECT_EQ(kinds(map),
              (std::vector<SectionKind>{SectionKind::Raw,  SectionKind::Rahk, SectionKind::Ralc, SectionKind::Rast,
                                        SectionKind::Rasb, SectionKind::Rava, SectionKind::Rasc, SectionKind::Rafs,
                                        SectionKind::Raex, SectionKind::Raat, SectionKind::Raan, SectionKind::Ragr,
                                        SectionKind::Ranm, SectionKind::Ravc, SectionKind::Mpob, SectionKind::Mprp,
                                        SectionKind::Mpso, SectionKind::Mpsl, SectionKind::Mpsl, SectionKind::Mpsf,
                                        SectionKind::Mpmk, SectionKind::Mpsz, SectionKind::Wdnm, SectionKind::Flat,
                                        SectionKind::Raw,  SectionKind::End}));
    EXPECT_EQ(warning(log), "");
    EXPECT_EQ(map.sections[13].records_as<kvx::RavcRecord>()->size(), 3u);
    const auto& ob = map.sections[14].records_as<kvx::MpobRecord>()->at(0);
    EXPECT_EQ(kvx::name_text(ob.model_name), "GUARD.3D");
    EXPECT_EQ(ob.texture_id, 3);
    EXPECT_EQ(ob.image_id, 5);
    EXPECT_EQ(map.sections[15].records_as<kvx::MprpRecord>()->at(0).rope_model, "ROPE");
    EXPECT_EQ(map.sections[16].records_as<kvx::MpsoRecord>()->at(0).id, 55u);
    EXPECT_EQ(map.sections[18].records_as<kvx::MpslRecord>()->at(0).link, 2u);
    EXPECT_EQ(*map.sections[23].records_as<kvx::FlatAttribute>(),
              (std::vector<kvx::FlatAttribute>{{3, 5, 1, 128}, {4, 0, 0, 255}}));
    EXPECT_EQ(map.sections[24].tag_text(), "KELV");
}
