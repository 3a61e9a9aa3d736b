// labels: maps
#include "formats/import/kvx/kvx_metadata.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/kvx_sample.hpp"
#include "fixtures/kvx_writer.hpp"
#include "fixtures/tools.hpp"
#include "formats/import/vrel_def.hpp"

namespace kvx = olvex::import::kvx;
namespace md = olvex::import::kvx::metadata;
namespace sp = olvex::import::kvx::script_program;
namespace json = kelva_base::json;
using kelva_fixtures::ByteVec;
using kelva_fixtures::KvxWriter;
using kelva_fixtures::RahdRecord;
using md::Json;

namespace {

kvx::KvxMap load(const ByteVec& bytes) { return std::move(kvx::load_kvx(bytes)).value(); }

md::ScriptDefinitions sample_definitions() {
    auto d = olvex::import::vrel_def::parse_vrel_def(kelva_fixtures::sample_kvx_definitions_text());
    EXPECT_TRUE(d.ok());
    return std::move(d).value();
}

std::string compact(const Json& v) { return json::to_compact(v); }

const Json& actor(const Json& doc, std::size_t i) { return doc.find("actors")->as_array().at(i); }

}  // namespace

TEST(KvxMetadata, SampleMapMatchesTheGoldenDocument) {
    const auto map = load(kelva_fixtures::sample_kvx_map());
    const auto defs = sample_definitions();
    const Json doc = kvx::kvx_metadata(map, &defs);
    const std::string text = json::to_pretty(doc) + "\n";
    // Keys are stored in byte order already, so sorting on output changes nothing.
    EXPECT_EQ(json::to_compact(doc), json::to_sorted(doc));
    const std::filesystem::path golden = std::filesystem::path(KELVA_SOURCE_DIR) / "tests/fixtures/kvx_sample_metadata.json";
    const std::string expected = kelva_fixtures::read_file(golden);
    if (text != expected) {
        const auto actual = std::filesystem::path(KELVA_BINARY_DIR) / "kvx_sample_metadata.actual.json";
        kelva_fixtures::write_file(actual, text);
        FAIL() << "metadata differs from " << golden << "; the document built is in " << actual;
    }
    // The same map built twice gives equal documents.
    EXPECT_EQ(kvx::kvx_metadata(map, &defs), doc);
}

TEST(KvxMetadata, WithoutDefinitionsHooksAreOffsetsAndAttributesNumbered) {
    const auto map = load(kelva_fixtures::sample_kvx_map());
    const Json doc = kvx::kvx_metadata(map, nullptr);
    const Json& guard = actor(doc, 0);
    const Json& lamp = actor(doc, 1);
    EXPECT_EQ(guard.find("native_hook_offset"), nullptr);  // offset 0: no hook key at all
    EXPECT_EQ(compact(*lamp.find("native_hook_offset")), "1");
    EXPECT_EQ(lamp.find("native_hook"), nullptr);
    EXPECT_EQ(compact(*guard.find("attributes")), R"({"attr_0":5,"attr_7":9})");
    EXPECT_EQ(compact(*lamp.find("attributes")), R"({"attr_1":200})");
}

TEST(KvxMetadata, SectionAndInstructionObjects) {
    const kvx::KvxSectionHeader headers[] = {{{'R', 'A', 'H', 'D'}, 173, std::nullopt},
                                             {{'M', 0xFF, 'O', 'B'}, 4, 2u}};
    EXPECT_EQ(compact(md::section_objects(headers)),
              "[{\"tag\":\"RAHD\",\"data_length\":173,\"record_count\":null},"
              "{\"tag\":\"M\xEF\xBF\xBDOB\",\"data_length\":4,\"record_count\":2}]");
    const md::KvxInstructionLine lines[] = {{"Return", 12, 3}};
    EXPECT_EQ(json::to_sorted(md::instruction_objects(lines)), R"([{"index":3,"offset":12,"text":"Return"}])");
}

TEST(KvxMetadata, InstanceObjectKeysAndOverrides) {
    md::KvxScriptInstance instance;
    instance.name = "GUARD";
    instance.header_index = 4;
    instance.instances = 0;
    instance.base.set("script_data_offset", Json(16));
    instance.base.set("name", "replaced");
    const Json o = md::instance_object(instance);
    EXPECT_EQ(json::to_sorted(o),
              R"({"header_index":4,"instance_variables":[],"instances":0,"instructions":[],"name":"GUARD",)"
              R"("script_data_offset":16})");
}

TEST(KvxMetadata, CallRecords) {
    sp::Call call;
    call.function_id = 2;
    call.kind = sp::CallKind::Task;
    call.target.kind = sp::Object::Kind::Player;
    call.function = "SMove";
    EXPECT_EQ(json::to_sorted(md::serialize_call(call)),
              R"({"arguments":[],"function":"SMove","function_id":2,"kind":"task","target":{"type":"player"}})");
    EXPECT_EQ(json::to_sorted(md::serialize_object_ref({sp::Object::Kind::Named, 7, 0})), R"({"string":7,"type":"named"})");
    sp::Value update;
    update.kind = sp::Value::Kind::Update;
    update.place = {sp::Place::Kind::Local, 2, {}, 0};
    update.delta = -1;
    EXPECT_EQ(json::to_sorted(md::serialize_script_value(update)),
              R"({"delta":-1,"place":{"index":2,"type":"local"},"type":"update"})");
    EXPECT_EQ(json::to_sorted(md::serialize_place({sp::Place::Kind::Property, 0, {}, 12})),
              R"({"object":{"type":"me"},"reference":12,"type":"property"})");
    sp::Value nested;
    nested.kind = sp::Value::Kind::ObjectCall;
    sp::Call inner;
    inner.function = "Rnd";
    inner.target.kind = sp::Object::Kind::Local;
    inner.target.index = 3;
    sp::Value arg;
    arg.value = -7;
    inner.arguments = {arg};
    nested.call = sp::Boxed<sp::Call>(inner);
    EXPECT_EQ(json::to_sorted(md::serialize_script_value(nested)),
              R"({"call":{"arguments":[{"type":"integer","value":-7}],"function":"Rnd","function_id":0,)"
              R"("kind":"function","target":{"index":3,"type":"local"}},"type":"object_call"})");
}

TEST(KvxMetadata, ScenePositionsInFloatArithmetic) {
    EXPECT_EQ(md::scene_position(100, -40, 0), (std::array<float, 3>{-5.0f, 2.0f, -3276.7998046875f}));
    EXPECT_EQ(md::scene_position(0, 0, 8388608u << 8)[2], 416153.59375f);
    // The third element is written as the float's exact value.
    Json v(md::scene_position(0, 0, 0)[2]);
    EXPECT_EQ(compact(v), "-3276.7998046875");
}

TEST(KvxMetadata, AnimationCommands) {
    EXPECT_EQ(json::to_sorted(md::animation_command(0x00A3F0)), R"({"frame_reference":2623,"name":"ShowFrame","opcode":0})");
    EXPECT_EQ(json::to_sorted(md::animation_command(0x8000F7)),
              R"({"axis":3,"name":"SetRotationAxis","opcode":7,"value":-131069})");
    EXPECT_EQ(json::to_sorted(md::animation_command(0x0003F6)), R"({"name":"SetRotationXYZ","opcode":6,"x":-1,"y":0,"z":0})");
    EXPECT_EQ(json::to_sorted(md::animation_command(0xFFFFF4)),
              R"({"name":"PlaySound","opcode":4,"sound_param":-1,"volume_shift":-1})");
    EXPECT_EQ(json::to_sorted(md::animation_command(0x80000F)),
              R"({"name":"Transition","opcode":15,"start_frame":0,"target_group":-64,"trigger_mask":0})");
    EXPECT_EQ(json::to_sorted(md::animation_command(0x7FFFFA)),
              R"({"name":"ChangeAnimGroup","opcode":10,"target_frame":511,"target_group":-1})");
    EXPECT_EQ(json::to_sorted(md::animation_command(0x00001D)), R"({"name":"ConditionalDelay","opcode":13,"value":1})");
}

TEST(KvxMetadata, SectionArrayEdges) {
    kvx::MpobRecord ob;
    ByteVec wdnm = kelva_fixtures::wdnm_payload(
        {{0, 0, 0, 0, {{1, 0, 1, 0, {{9, 9}}, 8}, {2, 0, 2, 0, {}, 0}}, 0}});
    const auto map = load(KvxWriter()
                              .section("MPOB", kelva_fixtures::mpob_payload({ob, ob, ob}))
                              .section("MPOB", kelva_fixtures::mpob_payload({ob, ob}))
                              .section("MPOB", {1, 0, 0, 0})  // kept raw: adds nothing
                              .section("MPMK", kelva_fixtures::mpmk_payload({{1, 2, 3, 4}, {5, 6, 7, 8}}))
                              .section("MPM ", [] { auto b = kelva_fixtures::mpmk_payload({{1, 2, 3, 4}, {5, 6, 7, 8}}); b.pop_back(); return b; }())
                              .section("MPSZ", ByteVec(100, 0))
                              .section("MPSZ", ByteVec(48, 0))
                              .section("MPF ", kelva_fixtures::mpsf_payload({{1, 0, 0, 0, 0x0283}}))
                              .section("RALC", ByteVec(30, 0))
                              .section("WDNM", wdnm)
                              .bytes());
    const auto a = md::section_arrays(map);
    std::vector<std::string> indices;
    for (const Json& o : a.mpob_objects.as_array()) indices.push_back(compact(*o.find("index")));
    EXPECT_EQ(indices, (std::vector<std::string>{"0", "1", "2", "0", "1"}));
    ASSERT_EQ(a.markers.as_array().size(), 2u);  // the 29-byte section adds none
    EXPECT_EQ(compact(*a.markers.as_array()[1].find("reserved")), "8");
    EXPECT_EQ(compact(*a.markers.as_array()[0].find("map_position")), "[1,2,3]");
    EXPECT_EQ(a.mpsz_entries.as_array().size(), 2u);
    EXPECT_EQ(compact(*a.flat_sprites.as_array()[0].find("texture_id")), "5");
    EXPECT_EQ(compact(*a.flat_sprites.as_array()[0].find("image_id")), "3");
    EXPECT_EQ(a.ralc_locations.as_array().size(), 2u);
    // A node whose length (8) is not above 11 is followed right after its routes.
    const auto& nodes = a.walk_node_maps.as_array().at(0).find("walk_nodes")->as_array();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(compact(*nodes[1].find("node_pos_x")), "2");
}

TEST(KvxMetadata, ActorEdges) {
    auto rec = [](const std::string& name) {
        RahdRecord r;
        r.name = name;
        return r;
    };
    RahdRecord inner = rec(std::string("AB\0\0CD", 6));
    inner.ravc_offset = 18;
    inner.ravc_count = 2;
    RahdRecord unaligned = rec("U");
    unaligned.ravc_offset = 10;
    unaligned.ravc_count = 1;
    RahdRecord empty_volumes = rec("E");
    empty_volumes.ravc_offset = 9;
    empty_volumes.ravc_count = 0;
    empty_volumes.ranm_offset = -1;
    RahdRecord table = rec("T");
    table.raan_count = 1;
    table.anim_control_prefix = 0;
    table.model_path_value = 1;
    RahdRecord negative = rec("N");
    negative.raan_count = -3;
    RahdRecord short_group = rec("G");
    short_group.ragr_offset = 0;
    const ByteVec ravc = kelva_fixtures::ravc_payload({{}, {}, {1, 1, 1, 2, 3}, {4, 4, 4, 5, 6}});
    const auto map = load(KvxWriter()
                              .section("RAHD", kelva_fixtures::rahd_payload(
                                                   {rec(""), inner, unaligned, empty_volumes, table, negative, short_group}))
                              .section("RAVC", ravc)
                              .section("RANM", {'n', 'a', 'm', 'e', 0})
                              .section("RAAN", kelva_fixtures::raan_entries({{1, 1, "a.3d"}}))
                              .section("RAGR", {6, 0, 0, 0, 0, 0, 0, 0})
                              .bytes());
    const Json doc = kvx::kvx_metadata(map, nullptr);
    const auto& actors = doc.find("actors")->as_array();
    ASSERT_EQ(actors.size(), 6u);  // the nameless record is skipped
    EXPECT_EQ(compact(*actors[0].find("index")), "1");
    EXPECT_EQ(actors[0].find("script_name")->as_string(), std::string("AB\0\0CD", 6));
    EXPECT_EQ(compact(*actors[0].find("collision_volumes")),
              R"([{"offset_x":1,"offset_y":1,"offset_z":1,"radius":3,"vertex":2},{"offset_x":4,"offset_y":4,"offset_z":4,"radius":6,"vertex":5}])");
    EXPECT_EQ(actors[1].find("collision_volumes"), nullptr);
    EXPECT_EQ(compact(*actors[2].find("collision_volumes")), "[]");
    EXPECT_EQ(actors[2].find("ranm_name")->as_string(), "name");  // a negative offset reads from 0
    EXPECT_EQ(actors[0].find("model_load_path")->as_string(), "none");
    EXPECT_EQ(actors[3].find("model_load_path")->as_string(), "animation_table");
    EXPECT_EQ(actors[4].find("model_load_path")->as_string(), "animation_table");
    EXPECT_EQ(actors[4].find("raan_entries"), nullptr);
    EXPECT_EQ(compact(*actors[3].find("raan_entries")), R"([{"file_path":"a.3d","frame_count":1,"model_type":1}])");
    EXPECT_EQ(actors[5].find("animation_groups"), nullptr);  // length word 6 ends the groups
    EXPECT_EQ(actors[0].find("mpsz_bounds_primary"), nullptr);
    EXPECT_EQ(actors[0].find("attributes"), nullptr);

    // Static: one RAAN entry, prefix -1 and offset 133 below 2.
    RahdRecord still = rec("S");
    still.raan_count = 1;
    still.anim_control_prefix = -1;
    still.model_path_value = 1;
    const Json doc2 = kvx::kvx_metadata(load(KvxWriter().section("RAHD", kelva_fixtures::rahd_payload({still})).bytes()), nullptr);
    EXPECT_EQ(actor(doc2, 0).find("model_load_path")->as_string(), "static");
}

TEST(KvxMetadata, HookErrorsAreKeptPerActor) {
    const auto defs = sample_definitions();
    RahdRecord r;
    r.name = "H";
    r.hook_offset = 4;
    const auto map = load(KvxWriter().section("RAHD", kelva_fixtures::rahd_payload({r})).bytes());
    const Json doc = kvx::kvx_metadata(map, &defs);
    EXPECT_EQ(actor(doc, 0).find("native_hook_error")->as_string(), "actor header 0 native hook: RAHK section absent");
}

TEST(KvxMetadata, EmptyMapHasEveryTopLevelKey) {
    const Json doc = kvx::kvx_metadata(load({}), nullptr);
    EXPECT_EQ(compact(doc),
              R"({"actors":[],"collision_volumes":[],"flat_sprites":[],"flat_texture_attributes":[],"lights":[],)"
              R"("markers":[],"mpob_objects":[],"mps_placements":[],"mpsz_entries":[],"raex_records":[],)"
              R"("ralc_locations":[],"ropes":[],"scripts":[],"sections":[],"walk_node_maps":[]})");
}

TEST(KvxEntryPoints, ScriptListingTakesTheFirstSectionOfEachKind) {
    RahdRecord r;
    r.name = "S";
    r.script_length = 1;
    const ByteVec rahd = kelva_fixtures::rahd_payload({r});
    // Without RASC the script's code slice is out of bounds.
    const auto no_code = kvx::kvx_script_listing(load(KvxWriter().section("RAHD", rahd).bytes()), nullptr);
    ASSERT_EQ(no_code.size(), 1u);
    EXPECT_EQ(no_code[0].lines.at(0).text, "<error: script slice out of bounds offset=0 length=1>");
    // An unlisted tag before RAHD is read as the script header; later RASC sections are ignored.
    const auto listing = kvx::kvx_script_listing(load(KvxWriter()
                                                          .section("ZZZZ", rahd)
                                                          .section("RAHD", {})
                                                          .section("RASC", {18})
                                                          .section("RASC", {19})
                                                          .bytes()),
                                                 nullptr);
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0].lines.at(0).text, "Return");
    // A map of zero bytes has no scripts and an empty document.
    EXPECT_TRUE(kvx::kvx_script_listing(load({}), nullptr).empty());
}

TEST(KvxMetadata, MapWideLimitsBoundRepeatedActorData) {
    std::vector<RahdRecord> records(3);
    for (auto& r : records) {
        r.name = "A";
        r.ragr_offset = 0;
        r.raan_count = 2;
        r.ravc_count = 1;
    }
    ByteVec ragr = kelva_fixtures::ragr_group({0, 1, 0, {0, 0}});
    const ByteVec second = kelva_fixtures::ragr_group({1, 1, 0, {0}});
    ragr.insert(ragr.end(), second.begin(), second.end());
    const auto map = load(KvxWriter()
                              .section("RAHD", kelva_fixtures::rahd_payload(records))
                              .section("RAGR", ragr)
                              .section("RAAN", kelva_fixtures::raan_entries({{1, 1, "ab"}, {1, 1, "c"}}))
                              .section("RAVC", kelva_fixtures::ravc_payload({{}}))
                              .bytes());
    md::MetadataLimits limits;
    limits.animation_commands = 5;   // actor 0 takes 3, actor 1 its first group only (2)
    limits.raan_entries = 3;         // actor 0 takes 2, actor 1 one
    limits.raan_path_bytes = 100;
    limits.collision_volumes = 2;    // actors 0 and 1
    const Json doc = md::build_map_metadata(map, nullptr, limits);
    auto count = [&](std::size_t a, const char* key) {
        const Json* v = actor(doc, a).find(key);
        return v ? v->as_array().size() : 0;
    };
    EXPECT_EQ(count(0, "animation_groups"), 2u);
    EXPECT_EQ(count(1, "animation_groups"), 1u);
    EXPECT_EQ(count(2, "animation_groups"), 0u);
    EXPECT_EQ(count(0, "raan_entries"), 2u);
    EXPECT_EQ(count(1, "raan_entries"), 1u);
    EXPECT_EQ(count(2, "raan_entries"), 0u);
    EXPECT_EQ(count(1, "collision_volumes"), 1u);
    EXPECT_EQ(actor(doc, 2).find("collision_volumes"), nullptr);
    // With the default limits every actor gets everything.
    const Json full = kvx::kvx_metadata(map, nullptr);
    EXPECT_EQ(actor(full, 2).find("animation_groups")->as_array().size(), 2u);
}

TEST(KvxMetadata, NameAndGroupLimitsCountWhatIsLookedAt) {
    // RANM holds "abc" and then "defgh" without a NUL; RAGR two groups without commands.
    std::vector<RahdRecord> records(3);
    for (auto& r : records) {
        r.name = "A";
        r.ragr_offset = 0;
    }
    records[0].ranm_offset = 4;  // no NUL behind it: no name, but five bytes looked at
    ByteVec ragr = kelva_fixtures::ragr_group({0, 1, 0, {}});
    const ByteVec second = kelva_fixtures::ragr_group({1, 1, 0, {}});
    ragr.insert(ragr.end(), second.begin(), second.end());
    const auto map = load(KvxWriter()
                              .section("RAHD", kelva_fixtures::rahd_payload(records))
                              .section("RANM", {'a', 'b', 'c', 0, 'd', 'e', 'f', 'g', 'h'})
                              .section("RAGR", ragr)
                              .bytes());
    md::MetadataLimits limits;
    limits.ranm_name_bytes = 10;  // 5 for actor 0, 4 ("abc" and its NUL) for actor 1, 1 left
    limits.animation_groups = 3;  // actor 0 takes both, actor 1 one
    const Json doc = md::build_map_metadata(map, nullptr, limits);
    auto name = [&](std::size_t a) {
        const Json* v = actor(doc, a).find("ranm_name");
        return v ? std::string(v->as_string()) : std::string("<none>");
    };
    auto groups = [&](std::size_t a) {
        const Json* v = actor(doc, a).find("animation_groups");
        return v ? v->as_array().size() : 0;
    };
    EXPECT_EQ(name(0), "<none>");
    EXPECT_EQ(name(1), "abc");
    EXPECT_EQ(name(2), "<none>");
    EXPECT_EQ(groups(0), 2u);
    EXPECT_EQ(groups(1), 1u);
    EXPECT_EQ(groups(2), 0u);
    // With the default limits every actor gets everything.
    const Json full = kvx::kvx_metadata(map, nullptr);
    EXPECT_EQ(actor(full, 2).find("ranm_name")->as_string(), "abc");
    EXPECT_EQ(actor(full, 2).find("animation_groups")->as_array().size(), 2u);
}
