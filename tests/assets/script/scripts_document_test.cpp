// labels: scriptdoc
#include "assets/script/scripts_document.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/json.hpp"

namespace json = kelva_base::json;
namespace script = kelva_assets::script;
namespace v = kelva_vrel;

namespace {

script::Actor sample_actor() {
    script::Actor a;
    a.header_index = 2;
    a.code_origin = 16;
    a.instances = 2;
    a.program.version = 4;
    a.program.variables = {7, 8};
    a.program.steps[0] = v::Step{1, v::op::Yield{}};
    a.program.steps[1] = v::Step{2, v::op::Return{}};
    a.instance_variables = {{1, 2}, {3, 4}};
    a.location_offsets = {{1, 2, 3}};
    a.attributes.bytes[85] = 1;
    a.combat_taunts = {script::CombatTaunt{4, {'a', 'b', 'c', 'd'}, 155}};
    return a;
}

script::Scripts sample() {
    script::Scripts s;
    s.world = 3;
    s.weapons[2] = {"SWORD", "HILT", 40};
    s.in_combat_threshold = 512;
    s.texture_frames[3] = {{0, 1}, {5, 4}};
    s.combat_clank_effects = {7, std::nullopt};
    s.clock = {12, 10, 30, true, false};
    s.updates.rope = script::RopeSettings{256, 76};
    s.updates.ropes_load = true;
    s.updates.fall_death_ticks = 36;
    s.updates.fall_landing = script::FallLanding{100, 50, 3, std::nullopt};
    s.camera.glide.position = {1.5f, 0.1f, -2.0f};
    s.dialogue = {{10, 20}, 300, 16, 150, 1, true, false, 900, "SPEECH.YKD"};
    s.actor_pool_capacity = 10;
    s.definition.functions = {v::Function{}};
    s.actors["GUARD"] = sample_actor();
    s.shells = {"COMMON"};
    script::Instance inst;
    inst.object_id = 9;
    inst.actor = "GUARD";
    inst.map_position = {-5, 6, 4294967295};
    s.instances = {inst};
    s.content_id = *script::content_identity(s);
    return s;
}

std::string read_error(std::string_view text) {
    auto r = script::scripts_from_bytes(text);
    return r.ok() ? "<ok>" : r.error().message();
}

std::string check(const script::Scripts& s) {
    auto r = script::validate_system_settings(s);
    return r.ok() ? "<ok>" : r.error().chained();
}

// The sample's text with one member replaced (or dropped when `value` is empty).
std::string with_member(std::string_view key, std::string_view value) {
    auto tree = json::parse_ordered(script::scripts_text(sample()));
    auto& obj = tree->as_object();
    json::Value::Object out;
    for (auto& [k, val] : obj) {
        if (k != key) out.emplace_back(k, val);
        else if (!value.empty()) out.emplace_back(k, *json::parse_ordered(value));
    }
    return json::to_compact(json::Value(std::move(out)));
}

}  // namespace

TEST(ScriptsDocument, WritesAllKeysInOrderAndReadsBackEqual) {
    const auto s = sample();
    const std::string text = script::scripts_text(s);
    const char* keys[] = {"version", "weapons", "combat_attacks", "combat_defenses", "in_combat_threshold",
                          "lineup_distance", "view_distance", "texture_frames", "non_engaged_spacing",
                          "combat_clank_effects", "node_timer", "clock", "updates", "camera", "dialogue",
                          "player_distance_override", "actor_pool_capacity", "content_id", "world", "definition",
                          "actors", "shells", "instances", "unsupported"};
    std::size_t at = 0;
    for (const char* k : keys) {
        const auto found = text.find("\"" + std::string(k) + "\":", at);
        ASSERT_NE(found, std::string::npos) << k;
        at = found;
    }
    EXPECT_NE(text.find(R"("texture_frames":{"3":{"0":1,"5":4}})"), std::string::npos);
    EXPECT_NE(text.find(R"("combat_clank_effects":[7,null])"), std::string::npos);
    EXPECT_NE(text.find(R"("map_position":[-5,6,4294967295])"), std::string::npos);
    auto back = script::scripts_from_bytes(text + "\n\n");
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, s);
    EXPECT_EQ(check(*back), "<ok>");
}

TEST(ScriptsDocument, AbsentOptionalAndDefaultedFields) {
    auto s = sample();
    s.lineup_distance = 1;
    s.view_distance = 2;
    s.non_engaged_spacing = 3;
    s.node_timer = 4;
    s.camera.distance = 9;
    auto tree = json::parse_ordered(script::scripts_text(s));
    json::Value::Object kept;
    for (auto& [k, val] : tree->as_object())
        if (k != "in_combat_threshold" && k != "lineup_distance" && k != "view_distance" && k != "non_engaged_spacing" &&
            k != "node_timer" && k != "texture_frames" && k != "camera" && k != "shells")
            kept.emplace_back(k, val);
    auto r = script::scripts_from_bytes(json::to_compact(json::Value(kept)));
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_FALSE(r->in_combat_threshold || r->lineup_distance || r->view_distance || r->non_engaged_spacing ||
                 r->node_timer);
    EXPECT_TRUE(r->texture_frames.empty());
    EXPECT_EQ(r->camera, script::CameraSettings{});
    EXPECT_TRUE(r->shells.empty());
    auto nulls = script::scripts_from_bytes(with_member("in_combat_threshold", "null"));
    ASSERT_TRUE(nulls.ok());
    EXPECT_FALSE(nulls->in_combat_threshold);
    auto clank = script::scripts_from_bytes(with_member("combat_clank_effects", "[null,null]"));
    ASSERT_TRUE(clank.ok());
    EXPECT_FALSE(clank->combat_clank_effects[0] || clank->combat_clank_effects[1]);
}

TEST(ScriptsDocument, ReaderRefusals) {
    struct Case {
        std::string text;
        std::string message_part;
    };
    const Case cases[] = {
        {with_member("combat_clank_effects", ""), "missing field `combat_clank_effects`"},
        {with_member("combat_clank_effects", "[1]"), "invalid length 1"},
        {with_member("texture_frames", "null"), "invalid type: null"},
        {with_member("camera", "null"), "invalid type: null"},
        {with_member("shells", "null"), "invalid type: null"},
        {with_member("player_distance_override", "null"), "invalid type: null"},
        {with_member("weapons", R"({"65536":{"hand_model":"A","hilt_model":"B","length":1}})"), "invalid value"},
        {with_member("weapons", R"({"-1":{"hand_model":"A","hilt_model":"B","length":1}})"), "invalid value"},
        {with_member("actor_pool_capacity", "-1"), "invalid value"},
        {with_member("world", "1.0"), "invalid type"},
        {"{}", "missing field `version`"},
        {script::scripts_text(sample()) + " {}", "trailing characters"},
        {"", "EOF while parsing a value"},
        {"[]", "invalid length 0"},
        {"[30,{},[],[]]", "invalid length 4"},
        {"[30,{},[],[],null,null,null]", "invalid length 8"},
        {"7", "invalid type"},
    };
    for (const auto& c : cases) {
        const std::string got = read_error(c.text);
        EXPECT_NE(got.find(c.message_part), std::string::npos) << c.text.substr(0, 80) << " -> " << got;
    }
    std::string twice = script::scripts_text(sample());
    const auto clock_at = twice.find("\"clock\":");
    twice.insert(1, twice.substr(clock_at, twice.find("},\"updates\"") + 2 - clock_at));
    EXPECT_NE(read_error(twice).find("duplicate field `clock`"), std::string::npos) << read_error(twice);
    const std::string not_number = read_error(with_member("weapons", R"({"x1":{"hand_model":"A","hilt_model":"B","length":1}})"));
    EXPECT_NE(not_number, "<ok>");
    EXPECT_EQ(read_error(with_member("weapons", R"({"65535":{"hand_model":"A","hilt_model":"B","length":1}})")), "<ok>");
}

TEST(ScriptsDocument, ArrayFormReadsLikeObjectForm) {
    const auto s = sample();
    auto tree = json::parse_ordered(script::scripts_text(s));
    json::Value::Array items;
    for (auto& [k, val] : tree->as_object()) items.push_back(val);
    ASSERT_EQ(items.size(), 24u);
    auto full = script::scripts_from_bytes(json::to_compact(json::Value(items)));
    ASSERT_TRUE(full.ok()) << full.error().message();
    EXPECT_EQ(*full, s);
    items.pop_back();
    EXPECT_NE(read_error(json::to_compact(json::Value(items))).find("invalid length 23"), std::string::npos);
}

TEST(ScriptsDocument, LaterDuplicateMapKeysWin) {
    auto r = script::scripts_from_bytes(with_member("texture_frames", R"({"3":{"0":1},"3":{"5":2}})"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->texture_frames, (script::TextureFrames{{3, {{5, 2}}}}));
}

TEST(ScriptsDocument, ActorAndInstanceRecords) {
    auto actor = sample_actor();
    std::string text = json::to_compact(actor);
    auto back = json::read_document<script::Actor>(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, actor);
    // No namespace, hook or taunts: none, none, empty.
    auto tree = json::parse_ordered(text);
    json::Value::Object trimmed;
    json::Value::Array as_array;
    for (auto& [k, val] : tree->as_object()) {
        if (k != "namespace" && k != "native_hook" && k != "combat_taunts") trimmed.emplace_back(k, val);
        as_array.push_back(val);
    }
    auto bare = json::read_document<script::Actor>(json::to_compact(json::Value(trimmed)));
    ASSERT_TRUE(bare.ok()) << bare.error().message();
    EXPECT_FALSE(bare->namespace_name);
    EXPECT_FALSE(bare->native_hook);
    EXPECT_TRUE(bare->combat_taunts.empty());
    as_array.pop_back();  // combat_taunts may be cut off: 9 elements
    EXPECT_TRUE(json::read_document<script::Actor>(json::to_compact(json::Value(as_array))).ok());
    as_array.resize(8);  // native_hook needs its element
    auto eight = json::read_document<script::Actor>(json::to_compact(json::Value(as_array)));
    ASSERT_FALSE(eight.ok());
    EXPECT_NE(eight.error().message().find("invalid length 8"), std::string::npos) << eight.error().message();
    as_array.resize(3);
    auto short_actor = json::read_document<script::Actor>(json::to_compact(json::Value(as_array)));
    ASSERT_FALSE(short_actor.ok());
    EXPECT_NE(short_actor.error().message().find("invalid length 3, expected struct Actor with 10 elements"),
              std::string::npos)
        << short_actor.error().message();

    for (std::size_t count : {255u, 257u}) {
        std::string attrs = "[";
        for (std::size_t i = 0; i < count; ++i) attrs += i ? ",0" : "0";
        attrs += "]";
        json::Value::Object changed;
        for (auto& [k, val] : tree->as_object()) changed.emplace_back(k, k == "attributes" ? *json::parse_ordered(attrs) : val);
        auto r = json::read_document<script::Actor>(json::to_compact(json::Value(changed)));
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().message().find("actor attributes: expected 256 bytes, found " + std::to_string(count)),
                  std::string::npos)
            << r.error().message();
    }

    const std::string inst = R"([9,"GUARD",1,1,"M",0,0,0,[0,0,0],2,[1,2,3],[0,0,0]])";
    auto full = json::read_document<script::Instance>(inst);
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full->texture, 2);
    auto cut = json::read_document<script::Instance>(R"([9,"GUARD",1,1,"M",0,0,0,[0,0,0]])");
    ASSERT_FALSE(cut.ok());
    EXPECT_NE(cut.error().message().find("invalid length 10"), std::string::npos) << cut.error().message();
    auto no_texture =
        json::read_document<script::Instance>(R"({"object_id":1,"actor":"A","object_type":0,"active":1,"model_name":"M",)"
                                              R"("model_mode":0,"light_intensity":0,"light_radius":0,"light_rgb":[0,0,0],)"
                                              R"("map_position":[0,0,0],"angles":[0,0,0]})");
    ASSERT_TRUE(no_texture.ok());
    EXPECT_EQ(no_texture->texture, 0);
    for (const char* bad : {R"([9,"G",256,1,"M",0,0,0,[0,0,0],2,[1,2,3],[0,0,0]])",
                            R"([9,"G",1,1,"M",0,32768,0,[0,0,0],2,[1,2,3],[0,0,0]])",
                            R"([9,"G",1,1,"M",0,0,0,[0,0,0],2,[1,2],[0,0,0]])"})
        EXPECT_FALSE(json::read_document<script::Instance>(bad).ok()) << bad;
}

TEST(ScriptsDocument, ValidationOrderAndMessages) {
    struct Case {
        const char* name;
        void (*change)(script::Scripts&);
        const char* message;  // empty: passes
    };
    const Case cases[] = {
        {"version 29", [](script::Scripts& s) { s.version = 29; }, "world 3: script schema 29 unsupported; re-export the world"},
        {"clock before identity",
         [](script::Scripts& s) {
             s.clock.normal_frame_rate = 0;
             s.content_id = "x";
         },
         "world 3 script clock: SYSTEM.INI [system] normal_frame_rate 0 is unsupported"},
        {"max rate above i32", [](script::Scripts& s) { s.clock.max_frame_rate = 2147483648u; },
         "world 3 script clock: SYSTEM.INI [system] invalid min_frame_rate 10 / max_frame_rate 2147483648"},
        {"menu capacity", [](script::Scripts& s) { s.dialogue.max_menu_items = 299; },
         "world 3 script dialogue: SYSTEM.INI [dialog] invalid menu capacity 299"},
        {"empty ykd", [](script::Scripts& s) { s.dialogue.ykd_filename.clear(); },
         "world 3 script dialogue: SYSTEM.INI [system] ykd_filename is empty"},
        {"pool 9", [](script::Scripts& s) { s.actor_pool_capacity = 9; }, "world 3: invalid script actor pool capacity 9"},
        {"pool above i32", [](script::Scripts& s) { s.actor_pool_capacity = 2147483648u; },
         "world 3: invalid script actor pool capacity 2147483648"},
        {"upper-case identity",
         [](script::Scripts& s) {
             for (auto& c : s.content_id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         },
         "world 3: script content identity mismatch; re-export the world"},
        {"no functions", [](script::Scripts& s) { s.definition.functions.clear(); }, "world 3: null function metadata absent"},
        {"taunts", [](script::Scripts& s) { s.actors["GUARD"].attributes.bytes[85] = 2; },
         "world 3 actor GUARD: incomplete combat taunts, expected 2"},
        {"locals", [](script::Scripts& s) { s.actors["GUARD"].instances = 3; }, "world 3 actor GUARD: incomplete instance locals"},
        {"locals width", [](script::Scripts& s) { s.actors["GUARD"].instance_variables[1].pop_back(); },
         "world 3 actor GUARD: incomplete instance locals"},
        {"program", [](script::Scripts& s) { s.actors["GUARD"].program.steps[0].operation = v::op::Goto{5}; },
         "world 3 actor GUARD script: "},
        {"no actors", [](script::Scripts& s) { s.actors.clear(); }, ""},
    };
    for (const auto& c : cases) {
        auto s = sample();
        c.change(s);
        // Changes that leave the earlier rules passing keep a matching identity.
        if (std::string(c.name) != "clock before identity" && std::string(c.name) != "upper-case identity")
            s.content_id = *script::content_identity(s);
        const std::string got = check(s);
        if (std::string(c.message).empty()) EXPECT_EQ(got, "<ok>") << c.name;
        else EXPECT_EQ(got.rfind(c.message, 0), 0u) << c.name << ": " << got;
    }
}

TEST(ScriptsDocument, IdentityCoversEveryValueButNotKeyOrder) {
    const auto s = sample();
    const std::string id = *script::content_identity(s);
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(script::identity_text(s).starts_with("[30,[[],[],{\"2\":"));

    auto one_float_bit = s;
    std::uint32_t bits;
    std::memcpy(&bits, &one_float_bit.camera.glide.position[1], 4);
    bits ^= 1;
    std::memcpy(&one_float_bit.camera.glide.position[1], &bits, 4);
    auto one_entry = s;
    one_entry.unsupported["X"] = "y";
    auto one_frame = s;
    one_frame.texture_frames[3][6] = 1;
    auto content_only = s;
    content_only.content_id = "other";
    EXPECT_NE(*script::content_identity(one_float_bit), id);
    EXPECT_NE(*script::content_identity(one_entry), id);
    EXPECT_NE(*script::content_identity(one_frame), id);
    EXPECT_EQ(*script::content_identity(content_only), id);

    // Keys reordered on disk: the read record hashes the same.
    auto tree = json::parse_ordered(script::scripts_text(s));
    auto members = tree->as_object();
    std::reverse(members.begin(), members.end());
    auto reread = script::scripts_from_bytes(json::to_compact(json::Value(members)));
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(*script::content_identity(*reread), id);
}

TEST(ScriptsDocument, OptionalRecordMembers) {
    const std::string base = R"({"fall_death_ticks":36,"dummy_model_manager":false,"task_system":true,)"
                             R"("animation_system":true,"disable_slaves":false,"disable_master_slaves":false)";
    auto absent = json::read_document<script::UpdateSettings>(base + "}");
    ASSERT_TRUE(absent.ok());
    EXPECT_FALSE(absent->rope || absent->ropes_load || absent->fall_landing);
    EXPECT_FALSE(absent->final_version);
    auto nulls = json::read_document<script::UpdateSettings>(base + R"(,"rope":null,"fall_landing":null,"ropes_load":null})");
    ASSERT_TRUE(nulls.ok());
    EXPECT_FALSE(nulls->rope || nulls->fall_landing || nulls->ropes_load);
    struct Case {
        std::string text;
        const char* part;
    };
    const Case cases[] = {
        {base + R"(,"rope":5})", "struct RopeSettings"},
        {base + R"(,"fall_landing":"x"})", "struct FallLanding"},
        {base + R"(,"final_version":null})", "invalid type: null"},
        {base + R"(,"fall_landing":{"death_height":1,"hurt_height":2}})", "missing field `hurt_zap`"},
        {R"([null,null,36,null])", "invalid length 4, expected struct UpdateSettings with 10 elements"},
        {R"([null,null])", "invalid length 2"},
        {R"([null,null,36,null,false,true,true,false])", "invalid length 8"},
    };
    for (const auto& c : cases) {
        auto r = json::read_document<script::UpdateSettings>(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error().message().find(c.part), std::string::npos) << r.error().message();
    }
    EXPECT_TRUE(json::read_document<script::UpdateSettings>(R"([null,null,36,null,false,true,true,false,false])").ok());
    auto actor = json::parse_ordered(json::to_compact(sample_actor()));
    json::Value::Object hooked;
    for (auto& [k, v] : actor->as_object()) hooked.emplace_back(k, k == "native_hook" ? json::Value(5) : v);
    auto r = json::read_document<script::Actor>(json::to_compact(json::Value(hooked)));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message().find("struct Call"), std::string::npos) << r.error().message();
}
