// labels: sound readers
// Reading the sound bank and dialogue entry documents back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "assets/sound/records_json.hpp"
#include "fixtures/json_array_form.hpp"

namespace {

namespace s = kelva_assets::sound;
using kelva_base::json::read_document;
using kelva_base::json::to_compact;

template <class T>
std::string outcome(std::string_view text) {
    auto r = read_document<T>(text);
    return r ? std::string("ok") : r.error().text();
}

std::string row(std::size_t n, const std::string& first = "0") {
    std::string out = "[" + first;
    for (std::size_t i = 1; i < n; ++i) out += ",0";
    return out + "]";
}

std::string rows(std::size_t count, std::size_t bad = 99, std::size_t bad_length = 256, std::size_t bad2 = 99,
                 std::size_t bad2_length = 256) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? "," : "") + row(i == bad ? bad_length : i == bad2 ? bad2_length : 256);
    return out + "]";
}

const std::string kHead = R"({"effects":[{"repetitions":1,"sample_rate":11025,"channels":1,"bits_per_sample":8,"base_volume":200}],"surface_sounds":)";
const std::string kTail = R"(,"enabled":true,"speech":false,"subtitles":true,"master_volume":256})";

// The bank around a surface table; the column of the table's last byte.
std::pair<std::string, std::string> bank_with(const std::string& table) {
    return {kHead + table + kTail, std::to_string(kHead.size() + table.size())};
}

TEST(SoundDocuments, SurfaceTableCheckedAsSoonAsRead) {
    auto [good, good_end] = bank_with(rows(12));
    EXPECT_EQ(outcome<s::SoundBank>(good), "ok");
    struct Case {
        std::string table;
        std::string message;
    };
    const std::vector<Case> cases = {
        {rows(11), "sounds/bank.sounds surface_sounds: expected 12 rows; re-export sound assets"},
        {"[]", "sounds/bank.sounds surface_sounds: expected 12 rows; re-export sound assets"},
        {rows(13), "sounds/bank.sounds surface_sounds: expected 12 rows; re-export sound assets"},
        // Only the first bad row is named.
        {rows(12, 4, 255, 7, 257), "sounds/bank.sounds surface_sounds[4]: expected 256 entries; re-export sound assets"},
        {rows(12, 11, 0), "sounds/bank.sounds surface_sounds[11]: expected 256 entries; re-export sound assets"},
    };
    for (const auto& c : cases) {
        auto [text, end] = bank_with(c.table);
        EXPECT_EQ(outcome<s::SoundBank>(text), c.message + " at line 1 column " + end);
        // The check runs before any later member: a missing `enabled` is not reached.
        const std::string cut = kHead + c.table + "}";
        EXPECT_EQ(outcome<s::SoundBank>(cut), c.message + " at line 1 column " + end);
    }
    // Entries are read as u16 before the shape is looked at.
    const std::string big = "[" + row(256, "65536") + "]";
    EXPECT_EQ(outcome<s::SoundBank>(bank_with(big).first),
              "invalid value: integer `65536`, expected u16 at line 1 column " + std::to_string(kHead.size() + 7));
    const std::string negative = "[" + row(256, "-1") + "]";
    EXPECT_EQ(outcome<s::SoundBank>(bank_with(negative).first),
              "invalid value: integer `-1`, expected u16 at line 1 column " + std::to_string(kHead.size() + 4));
}

TEST(SoundDocuments, BankMembers) {
    const std::string table = rows(12);
    const std::string head = R"({"effects":[],"surface_sounds":)" + table;
    const std::string flags = R"(,"enabled":true,"speech":true,"subtitles":false,"master_volume":-3)";
    struct Case {
        std::string tail;  // after the table and the flags
        std::string expected;
    };
    const std::string at = " at line 1 column ";
    const auto col = [&](const std::string& tail, std::size_t back) {
        return at + std::to_string(head.size() + flags.size() + tail.size() - back);
    };
    const std::vector<Case> cases = {
        {"}", "ok"},
        {R"(,"music":null})", "ok"},
        {R"(,"music":5})", "invalid type: integer `5`, expected struct MusicSettings"},
        {R"(,"music":{"enabled":true,"volume":1}})", "missing field `world_tracks`"},
        {R"(,"music":{"enabled":true,"volume":1,"world_tracks":{}}})", "ok"},
        {R"(,"music":{"enabled":true,"volume":1,"world_tracks":{"x":1}}})",
         "invalid value: expected key to be a number in quotes"},
        {R"(,"music":{"enabled":true,"volume":1,"world_tracks":{"-1":1}}})", "invalid value: integer `-1`, expected u32"},
        {R"(,"music":{"enabled":true,"volume":1,"world_tracks":{"1.5":1}}})", "invalid type: floating point `1.5`, expected u32"},
        {R"(,"music":{"enabled":true,"volume":1,"world_tracks":{"4294967296":1}}})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"(,"sound_distance":null})", "ok"},
        {R"(,"sound_distance":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"(,"effects":[]})", "duplicate field `effects`"},
        {"} x", "trailing characters"},
    };
    for (const auto& c : cases) {
        const std::string text = head + flags + c.tail;
        const std::string got = outcome<s::SoundBank>(text);
        if (c.expected == "ok") {
            EXPECT_EQ(got, "ok") << c.tail;
        } else {
            EXPECT_EQ(got.substr(0, got.find(" at line 1 column ")), c.expected) << c.tail;
        }
    }
    // The positions of a few of them.
    EXPECT_EQ(outcome<s::SoundBank>(head + flags + R"(,"music":5})"), "invalid type: integer `5`, expected struct MusicSettings" + col(R"(,"music":5})", 1));
    EXPECT_EQ(outcome<s::SoundBank>(head + flags + "} x"), "trailing characters" + col("} x", 0));

    auto two = read_document<s::SoundBank>(head + flags +
                                           R"(,"music":{"world_tracks":{"3":5,"3":6,"10":-1},"volume":7,"enabled":false}})");
    ASSERT_TRUE(two) << two.error().text();
    ASSERT_TRUE(two->music);
    EXPECT_EQ(two->music->world_tracks, (std::map<std::uint32_t, std::int32_t>{{3, 6}, {10, -1}}));
    EXPECT_FALSE(two->sound_distance);
    EXPECT_TRUE(two->effects.empty());
    EXPECT_EQ(two->master_volume, -3);

    // Array form: music may be cut off only with everything after it.
    const std::string values = "[[]," + table + ",null,true,true,true,256,";
    EXPECT_EQ(outcome<s::SoundBank>(values + "null]"), "ok");
    EXPECT_EQ(outcome<s::SoundBank>(values + "9]"), "ok");
    const std::string seven = "[[]," + table + ",null,true,true,true,256]";
    EXPECT_EQ(outcome<s::SoundBank>(seven),
              "invalid length 7, expected struct SoundBank with 8 elements at line 1 column " + std::to_string(seven.size() - 1));
    const std::string two_values = "[[]," + table + "]";
    EXPECT_EQ(outcome<s::SoundBank>(two_values),
              "invalid length 3, expected struct SoundBank with 8 elements at line 1 column " +
                  std::to_string(two_values.size() - 1));
}

TEST(SoundDocuments, DialogueEntryMembers) {
    const std::string voice =
        R"({"audio":"dialogue/41424344.wav","base_volume":200,"sample_rate":22050,"channels":2,"bits_per_sample":16,)"
        R"("loop_flag":-1,"loop_offset":0,"loop_end":10,"lifetime":64})";
    const auto entry = [](const std::string& version, const std::string& label, const std::string& rest) {
        return R"({"version":)" + version + R"(,"label":)" + label + R"(,"text":"Hi","text_lifetime":5)" + rest + "}";
    };
    const auto with_voice = [&](const std::string& member, const std::string& value) {
        std::string v = voice;
        const auto key = v.find("\"" + member + "\":") + member.size() + 3;
        v.replace(key, v.find_first_of(",}", key) - key, value);
        return entry("1", "[65,66,67,68]", R"(,"voice":)" + v);
    };
    struct Case {
        std::string text;
        std::string expected;  // "ok" or the message without its position
    };
    const std::vector<Case> cases = {
        {entry("1", "[65,66,67,68]", ""), "ok"},
        {entry("1", "[65,66,67,68]", R"(,"voice":null)"), "ok"},
        {entry("1", "[65,66,67,68]", R"(,"voice":"x")"), "invalid type: string \"x\", expected struct DialogueVoice"},
        {entry("0", "[0,0,0,0]", ""), "ok"},
        {entry("4294967295", "[0,0,0,0]", ""), "ok"},
        {entry("1", "[1,2,3,4,5]", ""), "trailing characters"},
        {entry("1", "[1,2,3]", ""), "invalid length 3, expected an array of length 4"},
        {entry("1", "[256,2,3,4]", ""), "invalid value: integer `256`, expected u8"},
        {with_voice("loop_flag", "-1"), "ok"},
        {with_voice("loop_flag", "-128"), "ok"},
        {with_voice("loop_flag", "128"), "invalid value: integer `128`, expected i8"},
        {with_voice("channels", "65536"), "invalid value: integer `65536`, expected u16"},
        {with_voice("base_volume", "256"), "invalid value: integer `256`, expected u8"},
        {with_voice("audio", "7"), "invalid type: integer `7`, expected a string"},
        {R"({"label":[0,0,0,0],"text":"","text_lifetime":0})", "missing field `version`"},
        {R"([1,[0,0,0,0],"",0])", "invalid length 4, expected struct DialogueEntry with 5 elements"},
        {R"([1,[0,0,0,0],"",0,null])", "ok"},
        {R"([1,[0,0,0,0],"",0,null,1])", "trailing characters"},
    };
    for (const auto& c : cases) {
        const std::string got = outcome<s::DialogueEntry>(c.text);
        EXPECT_EQ(got.substr(0, got.find(" at line 1 column ")), c.expected) << c.text;
    }
    auto read = read_document<s::DialogueEntry>(entry("1", "[65,66,67,68]", R"(,"voice":)" + voice));
    ASSERT_TRUE(read && read->voice);
    EXPECT_EQ(read->voice->loop_flag, -1);
    EXPECT_EQ(read->voice->audio, "dialogue/41424344.wav");
    EXPECT_FALSE(read_document<s::DialogueEntry>(entry("1", "[65,66,67,68]", ""))->voice);
}

// Random fully populated banks and entries.
class Maker {
public:
    explicit Maker(unsigned seed) : rng_(seed) {}
    std::uint64_t u(std::uint64_t max) { return std::uniform_int_distribution<std::uint64_t>(0, max)(rng_); }
    std::int32_t i32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(u(0xFFFFFFFFu))); }

    s::SoundBank bank(bool reversed_tracks) {
        s::SoundBank b;
        for (auto n = u(4); n > 0; --n)
            b.effects.push_back({std::uint8_t(u(255)), std::uint32_t(u(0xFFFFFFFFu)), std::uint16_t(u(65535)),
                                 std::uint16_t(u(65535)), std::uint8_t(u(255))});
        std::vector<s::SurfaceRow> table(s::kSurfaceRows, s::SurfaceRow(s::kSurfaceRowLength));
        for (auto& r : table)
            for (auto& v : r) v = std::uint16_t(u(65535));
        b.surface_sounds = *s::validate_surface_sounds(std::move(table));
        if (u(3)) {
            kelva_assets::disc::MusicSettings m{u(1) == 1, i32(), {}};
            std::vector<std::pair<std::uint32_t, std::int32_t>> tracks;
            for (auto n = u(5); n > 0; --n) tracks.push_back({std::uint32_t(u(0xFFFFFFFFu)), i32()});
            if (reversed_tracks) std::reverse(tracks.begin(), tracks.end());
            for (const auto& [k, v] : tracks) m.world_tracks.insert_or_assign(k, v);
            b.music = m;
        }
        b.enabled = u(1);
        b.speech = u(1);
        b.subtitles = u(1);
        b.master_volume = i32();
        if (u(1)) b.sound_distance = i32();
        return b;
    }
    s::DialogueEntry entry() {
        static const std::string texts[] = {"", "Ahoy", "\"q\" \\ /", "line\nbreak\ttab", "é 𝄞 \x7f", "\x01"};
        s::DialogueEntry e{std::uint32_t(u(0xFFFFFFFFu)),
                           {std::uint8_t(u(255)), std::uint8_t(u(255)), std::uint8_t(u(255)), std::uint8_t(u(255))},
                           texts[u(5)],
                           i32(),
                           std::nullopt};
        if (u(2))
            e.voice = s::DialogueVoice{texts[u(5)] + ".wav", std::uint8_t(u(255)), std::uint32_t(u(0xFFFFFFFFu)),
                                       std::uint16_t(u(65535)), std::uint16_t(u(65535)), std::int8_t(u(255)),
                                       std::uint32_t(u(0xFFFFFFFFu)), std::uint32_t(u(0xFFFFFFFFu)), i32()};
        return e;
    }

private:
    std::mt19937_64 rng_;
};

template <class T>
void round_trip(const T& record) {
    const std::string text = to_compact(record);
    auto back = read_document<T>(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, record);
    EXPECT_EQ(to_compact(*back), text);
    auto positional = read_document<T>(kelva_fixtures::array_form(record));
    ASSERT_TRUE(positional) << positional.error().text();
    EXPECT_EQ(*positional, record);
}

TEST(SoundDocuments, RandomRecordsRoundTrip) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        const auto bank = Maker(seed).bank(false);
        round_trip(bank);
        // The same tracks inserted in the other order give the same bytes.
        EXPECT_EQ(to_compact(Maker(seed).bank(true)), to_compact(bank));
        round_trip(Maker(seed + 1000).entry());
    }
}

}  // namespace
