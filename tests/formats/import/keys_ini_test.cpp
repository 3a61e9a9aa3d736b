// labels: ini
#include "formats/import/keys_ini.hpp"

#include <gtest/gtest.h>

#include "fixtures/settings_ini_writer.hpp"

using namespace olvex::import::keys_ini;

namespace {

const std::string kPrimaries =
    "key_up[0]=1\nkey_down[0]=2\nkey_left[0]=3\nkey_right[0]=4\nkey_a[0]=5\nkey_b[0]=6\nkey_c[0]=7\nkey_d[0]=8\n";

KeysIni parse_ok(const std::string& text) {
    auto r = parse_keys_ini(text);
    EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message());
    return r.ok() ? std::move(r).value() : KeysIni{};
}

std::string error_of(const std::string& text) {
    const auto r = parse_keys_ini(text);
    return r.ok() ? "<ok>" : r.error().message();
}

}  // namespace

TEST(KeysIni, SampleAndEffectiveBindings) {
    const KeysIni keys = parse_ok(kelva_fixtures::keys_ini_sample().text());
    EXPECT_EQ(keys.primary, (std::array<std::uint8_t, 8>{72, 80, 75, 77, 30, 31, 32, 33}));
    EXPECT_EQ(keys.secondary[0], 17);
    EXPECT_EQ(keys.waiting_message, "PRESS A KEY");
    EXPECT_EQ(keys.defined[1], "Esc");
    EXPECT_FALSE(keys.defined[0]);
    EXPECT_EQ(keys_entry_binding(keys),
              (std::array<std::uint8_t, 15>{72, 80, 75, 77, 30, 31, 32, 33, 23, 0, 0, 50, 0, 0, 0}));
}

TEST(KeysIni, LinesAndValues) {
    const KeysIni only = parse_ok("[input]\n" + kPrimaries);
    EXPECT_EQ(only.waiting_message, "WAITING");
    EXPECT_EQ(only.secondary, (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(only.inventory_key, 0);

    const KeysIni caps = parse_ok("[INPUT]\n" + kPrimaries + "KEY_UP[0] = 72 ; arrow\n");
    EXPECT_EQ(caps.primary[0], 1);  // the first key_up[0] wins
    EXPECT_EQ(parse_ok("[INPUT]\nKEY_UP[0] = 72 ; arrow\n" + kPrimaries).primary[0], 72);
    EXPECT_EQ(parse_ok("[input]\n" + kPrimaries + "inventory_key=+015\n").inventory_key, 15);
    // A second line with the same key is skipped unchecked.
    EXPECT_EQ(parse_ok("[input]\n" + kPrimaries + "key_up[0]=999\n").primary[0], 1);
    // Different spellings of one code are different keys; the last name wins.
    const KeysIni names = parse_ok("[input]\n" + kPrimaries + "[defined]\nkey[5]=Esc\nkey[05]=Escape\nkeyx=Y\n");
    EXPECT_EQ(names.defined[5], "Escape");
    // User codes override the primary ones unless they are 0.
    const KeysIni user0 = parse_ok("[input]\n" + kPrimaries + "user_key_a=0\nkey_a[0]=30\n");
    EXPECT_EQ(keys_entry_binding(user0)[4], 5);
    const KeysIni user31 = parse_ok("[input]\n" + kPrimaries + "user_key_a=31\n");
    EXPECT_EQ(keys_entry_binding(user31)[4], 31);
    // A header with trailing text names no known section.
    EXPECT_EQ(parse_ok("[input]\n" + kPrimaries + "[input] x\nmap_key=bad\n").map_key, 0);
    // The waiting message may become empty; ";" cuts values.
    EXPECT_EQ(parse_ok("[input]\n" + kPrimaries + "[misc]\nwaiting_message=\n").waiting_message, "");
    EXPECT_EQ(parse_ok("[input]\n" + kPrimaries + "[misc]\nwaiting_message= A;B\n").waiting_message, "A");
}

TEST(KeysIni, Failures) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"[input]\nkey_up[0]=140\n", "KEYS.INI [input] key_up[0], line 2: expected input code 0..139, got 140"},
        {"[input]\nkey_up[1]= x\n", "KEYS.INI [input] key_up[1], line 2: expected input code 0..139, got  x"},
        {"[input]\nuser_key_d=-1\n", "KEYS.INI [input] user_key_d, line 2: expected input code 0..139, got -1"},
        {"[input]\ninventory_key=-1\n", "KEYS.INI [input] inventory_key: expected code 0..139"},
        {"[input]\nprev_key=256\n", "KEYS.INI [input] prev_key: expected code 0..139"},
        {"[input]\n" + kPrimaries + "[defined]\nkey[140]=X\n", "KEYS.INI [defined] key[140]: expected code 0..139"},
        {"[input]\n" + kPrimaries + "[defined]\nkey[]=X\n", "KEYS.INI [defined] key[]: expected code 0..139"},
        {"[input]\n" + kPrimaries + "[defined]\nkey[ 5]=X\n", "KEYS.INI [defined] key[ 5]: expected code 0..139"},
        {"", "KEYS.INI [input]: missing key_up[0]"},
        {"key_up[0]=1\n", "KEYS.INI [input]: missing key_up[0]"},
        {"[input]\nkey_up[0]=1\nkey_down[0]=2\nkey_left[0]=3\nkey_right[0]=4\nkey_a[0]=5\nkey_b[0]=6\nkey_d[0]=8\n",
         "KEYS.INI [input]: missing key_c[0]"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}
