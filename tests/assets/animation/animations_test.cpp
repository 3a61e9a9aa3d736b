// labels: scriptdoc
#include "assets/animation/animations.hpp"
#include "assets/animation/lookups.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace anim = kelva_assets::animation;
namespace json = kelva_base::json;

namespace {

// One triangle over three vertices, `frames` frames.
anim::AnimationModel triangle(std::size_t frames = 1) {
    anim::AnimationModel m;
    m.radius = 1.5f;
    m.base_positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.base_normals = {{0, 0, 1}};
    m.faces = {{0, 1, 2}};
    m.corner_normals = {{anim::Float3{0, 0, 1}, std::nullopt, std::nullopt}};
    m.encoding = "animated_i16_absolute";
    for (std::size_t i = 0; i < frames; ++i) {
        m.positions.push_back(m.base_positions);
        m.normals.push_back(i == 0 ? std::vector<anim::Float3>{} : m.base_normals);
    }
    return m;
}

anim::Animations document() {
    anim::Animations a;
    a.world = 4;
    a.metadata = *json::parse(
        R"({"actors":[{"script_name":"GUARD","anim_control_prefix":300,"raex":{"v_vertex":3,"v_size":2,"texture_id":7},)"
        R"("raan_entries":[{"frame_count":10,"file_path":"3dart\\guard.3dc"},{"frame_count":5,"file_path":"3dart/walk.3d"}]},)"
        R"({"script_name":"DOOR","raex":null,"anim_control_prefix":2.5},{"script_name":"LAMP"}],)"
        R"("mpob_objects":[{"script_name":"guard"},{"script_name":"LAMP","object_type":1,"is_static":4,"model_name":"x\\lamp.3d"},)"
        R"({"script_name":"LAMP","object_type":1,"is_static":1,"model_name":"lamp.3d"},)"
        R"({"script_name":"LAMP","object_type":1,"is_static":0,"model_name":"lamp.3d"},)"
        R"({"script_name":"LAMP","object_type":2,"is_static":4,"model_name":"lamp.3d"}]})");
    a.sections["RAHD"] = {1, 2, 255};
    a.sections["RAAN"] = {};
    a.models["GUARD"] = triangle(10);
    a.models["WALK"] = triangle(5);
    a.models["LAMP"] = triangle(4);
    a.unsupported["OLD"] = "world 4: unsupported frame encoding";
    return a;
}

std::string verdict(const anim::Animations& a) {
    auto r = anim::validate(a);
    return r.ok() ? "<ok>" : r.error().message();
}

template <class R>
std::string chain(const R& r) {
    return r.ok() ? "<ok>" : r.error().chained();
}

}  // namespace

TEST(AnimationsDocument, WritesOrderedAndReadsBack) {
    const auto a = document();
    const std::string text = anim::animations_text(a);
    EXPECT_TRUE(text.starts_with(R"({"version":2,"world":4,"metadata":{"actors":)")) << text.substr(0, 60);
    EXPECT_NE(text.find(R"("sections":{"RAAN":[],"RAHD":[1,2,255]})"), std::string::npos);
    EXPECT_NE(text.find(R"({"radius":1.5,"base_positions":[[0.0,0.0,0.0],)"), std::string::npos) << text.substr(0, 900);
    auto back = anim::animations_from_bytes(text + "\n");
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(back->models, a.models);
    EXPECT_EQ(back->sections, a.sections);
    EXPECT_EQ(verdict(*back), "<ok>");
}

TEST(AnimationsDocument, ReaderDefaultsAndRefusals) {
    auto bare = anim::animations_from_bytes(
        R"({"world":1,"metadata":null,"sections":{},"unsupported":{},"extra":[1,{"a":2}],)"
        R"("models":{"M":{"base_positions":[],"base_normals":[],"faces":[],"encoding":"static_3d","positions":[[]],)"
        R"("normals":[[]],"skip":null},"M":{"radius":null,"base_positions":[],"base_normals":[],"faces":[],)"
        R"("encoding":"static_3dc","positions":[[]],"normals":[[]]}}})");
    ASSERT_TRUE(bare.ok()) << bare.error().message();
    EXPECT_EQ(bare->version, 0u);
    EXPECT_EQ(bare->models.at("M").encoding, "static_3dc");
    EXPECT_FALSE(bare->models.at("M").radius);
    EXPECT_TRUE(bare->models.at("M").corner_normals.empty());
    EXPECT_EQ(verdict(*bare), "world 1: animation schema 0 unsupported; re-export the world");
    bare->version = 2;
    EXPECT_EQ(verdict(*bare), "world 1: missing animation actors");

    const std::string ok_tail = R"(,"metadata":{},"sections":{},"models":{},"unsupported":{}})";
    struct Case {
        std::string text;
        const char* part;
    };
    const Case cases[] = {
        {R"({"world":-1)" + ok_tail, "invalid value"},
        {R"({"world":4294967296)" + ok_tail, "invalid value"},
        {R"({"world":1.0)" + ok_tail, "invalid type"},
        {R"({"world":1,"metadata":{},"sections":{"RAHD":[256]},"models":{},"unsupported":{}})", "invalid value"},
        {R"({"world":1,"metadata":{},"models":{},"unsupported":{}})", "missing field `sections`"},
        {R"({"world":1,"world":1)" + ok_tail, "duplicate field `world`"},
        {R"({"world":1)" + ok_tail + R"( {})", "trailing characters"},
        {R"([2,1,{}])", "invalid length 3"},
        {R"({"world":1,"metadata":{},"sections":{},"models":{"M":{"base_positions":[[1,2]]}},"unsupported":{}})",
         "invalid length 2"},
        {"", "EOF"},
    };
    for (const auto& c : cases) {
        auto r = anim::animations_from_bytes(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error().message().find(c.part), std::string::npos) << c.text << " -> " << r.error().message();
    }
}

TEST(AnimationsDocument, ValidationRulesInOrder) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        void (*change)(anim::AnimationModel&);
        const char* message;
    };
    const Case cases[] = {
        {"radius -0.0", [](anim::AnimationModel& m) { m.radius = -0.0f; }, "<ok>"},
        {"radius null", [](anim::AnimationModel& m) { m.radius.reset(); }, "<ok>"},
        {"radius -1", [](anim::AnimationModel& m) { m.radius = -1.0f; }, ": invalid header radius"},
        {"radius -nan",
         [](anim::AnimationModel& m) { m.radius = -std::numeric_limits<float>::quiet_NaN(); }, ": invalid header radius"},
        {"radius inf", [](anim::AnimationModel& m) { m.radius = std::numeric_limits<float>::infinity(); },
         ": invalid header radius"},
        {"animated_i16", [](anim::AnimationModel& m) { m.encoding = "animated_i16"; }, "<ok>"},
        {"case", [](anim::AnimationModel& m) { m.encoding = "Static_3d"; }, ": unsupported frame encoding Static_3d"},
        {"part", [](anim::AnimationModel& m) { m.encoding = "animated"; }, ": unsupported frame encoding animated"},
        {"no frames",
         [](anim::AnimationModel& m) {
             m.positions.clear();
             m.normals.clear();
         },
         ": inconsistent frame tables"},
        {"base normals", [](anim::AnimationModel& m) { m.base_normals.clear(); }, ": inconsistent base normals"},
        {"index = count", [](anim::AnimationModel& m) { m.faces[0][2] = 3; }, ": face vertex out of range"},
        {"corner table", [](anim::AnimationModel& m) { m.corner_normals[0].pop_back(); },
         ": corner normal table absent or inconsistent; re-export the world"},
        {"frame 1 empty normals", [](anim::AnimationModel& m) { m.normals[1].clear(); }, " frame 1: normal count mismatch"},
        {"frame 0 one normal", [](anim::AnimationModel& m) { m.normals[0] = m.base_normals; }, "<ok>"},
        {"frame 1 vertices", [](anim::AnimationModel& m) { m.positions[1].pop_back(); }, " frame 1: vertex count mismatch"},
        {"frame 0 vertices", [](anim::AnimationModel& m) { m.positions[0].push_back({}); }, " frame 0: vertex count mismatch"},
        {"NaN corner", [](anim::AnimationModel& m) { m.corner_normals[0][1] = anim::Float3{nan, 0, 0}; },
         ": nonfinite geometry"},
        {"inf frame", [](anim::AnimationModel& m) { m.positions[1][0][2] = std::numeric_limits<float>::infinity(); },
         ": nonfinite geometry"},
    };
    for (const auto& c : cases) {
        auto a = document();
        c.change(a.models["WALK"]);
        const std::string expected = std::string(c.message) == "<ok>" ? "<ok>" : std::string("world 4 animation WALK") + c.message;
        EXPECT_EQ(verdict(a), expected) << c.name;
    }
    for (std::uint32_t version : {1u, 3u}) {
        auto a = document();
        a.version = version;
        EXPECT_EQ(verdict(a), "world 4: animation schema " + std::to_string(version) + " unsupported; re-export the world");
    }
    auto empty = document();
    empty.models.clear();
    EXPECT_EQ(verdict(empty), "<ok>");
    auto first_model = document();
    first_model.models["GUARD"].faces[0][0] = 9;
    first_model.models["WALK"].encoding = "x";
    EXPECT_EQ(verdict(first_model), "world 4 animation GUARD: face vertex out of range");
}

TEST(AnimationLookups, FrameReferences) {
    const auto a = document();
    EXPECT_EQ(*anim::metadata_raan_entry(a, "Guard", 12), (anim::ModelFrame{"WALK", 2}));
    EXPECT_EQ(*anim::metadata_raan_entry(a, "GUARD", 9), (anim::ModelFrame{"GUARD", 9}));
    EXPECT_EQ(chain(anim::metadata_raan_entry(a, "GUARD", 15)), "world 4 actor GUARD frame reference 15: outside RAAN frame table");
    EXPECT_EQ(chain(anim::metadata_raan_entry(a, "NOBODY", 0)),
              "world 4 actor NOBODY frame reference 0: world 4 actor NOBODY: absent");
    EXPECT_EQ(chain(anim::metadata_raan_entry(a, "LAMP", 0)), "world 4 actor LAMP frame reference 0: RAAN entries absent");
    auto no_model = a;
    no_model.models.erase("WALK");
    EXPECT_EQ(chain(anim::metadata_raan_entry(no_model, "GUARD", 10)),
              "world 4 actor GUARD frame reference 10: model WALK unavailable");
    auto short_model = a;
    short_model.models["WALK"] = triangle(2);
    EXPECT_EQ(chain(anim::metadata_raan_entry(short_model, "GUARD", 12)),
              "world 4 actor GUARD frame reference 12: model WALK has no frame 2");
    auto no_table = a;
    no_table.metadata = json::Value::object();
    EXPECT_EQ(chain(anim::metadata_actor(no_table, "GUARD")), "world 4 actor GUARD: actor table absent");

    // Placements: through the actor's entries (own fields ignored), or their own frames.
    EXPECT_EQ(*anim::metadata_mpob_object(a, 0, 12), (anim::ModelFrame{"WALK", 2}));
    EXPECT_EQ(chain(anim::metadata_mpob_object(a, 0, 15)),
              "world 4 MPOB 0 frame reference 15: world 4 actor guard frame reference 15: outside RAAN frame table");
    EXPECT_EQ(*anim::metadata_mpob_object(a, 1, 3), (anim::ModelFrame{"LAMP", 3}));
    EXPECT_EQ(chain(anim::metadata_mpob_object(a, 1, 4)), "world 4 MPOB 1 frame reference 4: outside placed frame table");
    EXPECT_EQ(chain(anim::metadata_mpob_object(a, 2, 0)),
              "world 4 MPOB 2 frame reference 0: static placement has no animation frame table");
    EXPECT_EQ(chain(anim::metadata_mpob_object(a, 3, 0)), "world 4 MPOB 3 frame reference 0: outside placed frame table");
    EXPECT_EQ(chain(anim::metadata_mpob_object(a, 4, 0)),
              "world 4 MPOB 4 frame reference 0: separate object frame source unsupported");
    EXPECT_EQ(chain(anim::metadata_mpob_object(a, 5, 0)), "world 4 MPOB 5 frame reference 0: placement absent; re-export the world");
}

TEST(AnimationLookups, ActorValues) {
    const auto a = document();
    EXPECT_EQ(*anim::metadata_raex(a, "guard"), (anim::RaexValues{3, 512}));
    EXPECT_EQ(*anim::metadata_raex(a, "DOOR"), (anim::RaexValues{0, 0}));
    EXPECT_EQ(*anim::anim_control_prefix(a, "GUARD"), std::optional<std::uint8_t>{44});
    EXPECT_EQ(*anim::anim_control_prefix(a, "DOOR"), std::nullopt);
    EXPECT_EQ(*anim::anim_control_prefix(a, "LAMP"), std::nullopt);

    struct Raex {
        const char* raex;
        const char* result;
    };
    const Raex raex_cases[] = {
        {R"({"v_vertex":40000,"v_size":1})", "world 4 actor A: RAEX v_vertex 40000 outside signed 16-bit range"},
        {R"({"v_vertex":1})", "world 4 actor A: RAEX v_size missing or not an integer"},
        {R"({"v_vertex":1.5,"v_size":1})", "world 4 actor A: RAEX v_vertex missing or not an integer"},
    };
    for (const auto& c : raex_cases) {
        anim::Animations b;
        b.world = 4;
        b.metadata = *json::parse(std::string(R"({"actors":[{"script_name":"A","raex":)") + c.raex + "}]}");
        EXPECT_EQ(chain(anim::metadata_raex(b, "A")), c.result);
    }
    anim::Animations p;
    p.metadata = *json::parse(R"({"actors":[{"script_name":"A","anim_control_prefix":-1}]})");
    EXPECT_EQ(*anim::anim_control_prefix(p, "a"), std::optional<std::uint8_t>{255});

    struct Texture {
        const char* actor;
        const char* result;  // the file name, or the error
    };
    const Texture textures[] = {
        {R"({"script_name":"A","raex":{"texture_id":0}})", "GUARD.glb"},
        {R"({"script_name":"A","raex":{"texture_id":7}})", "GUARD-7.glb"},
        {R"({"script_name":"A","raex":null})", "GUARD.glb"},
        {R"({"script_name":"A","raex":{"texture_id":70000}})", "actor \"A\": invalid RAEX texture_id 70000"},
        {R"({"script_name":"A","raex":{"texture_id":-1}})", "actor \"A\": invalid RAEX texture_id -1"},
    };
    for (const auto& t : textures) {
        auto id = anim::raex_texture_id(*json::parse(t.actor));
        EXPECT_EQ(id.ok() ? anim::model_file_name("GUARD", *id) : id.error().message(), t.result) << t.actor;
    }
}
