// labels: launch
#include <gtest/gtest.h>

#include <cstdlib>

#include "main/args.hpp"
#include "main/run.hpp"

using kelva::Args;
using kelva::ParseExit;

namespace {

// Parses with the program path in front; the status when the parser ends the run.
std::variant<Args, ParseExit> parse(std::vector<std::string> args, std::string* err = nullptr) {
    args.insert(args.begin(), "kelva");
    std::string out, e;
    auto r = kelva::parse_args(args, &out, &e);
    if (err) *err = e;
    return r;
}

int status(std::vector<std::string> args) {
    auto r = parse(std::move(args));
    if (auto* e = std::get_if<ParseExit>(&r)) return e->status;
    return -1;  // parsed
}

}  // namespace

TEST(CommandLine, RefusalsAndAcceptances) {
    struct Case {
        std::vector<std::string> args;
        int status;  // -1: parsed
    } cases[] = {
        {{"--export-scene"}, 2},
        {{"--export-scene", "--scene", "1"}, -1},
        {{"--load-slot", "3", "--headless"}, 2},
        {{"--load-slot", "3", "--scene", "X"}, 2},
        {{"--load-slot", "3", "--new-game"}, 2},
        {{"--load-slot", "3", "--movie", "1"}, 2},
        {{"--load-slot", "3", "--list-slots"}, -1},
        {{"--load-slot", "70000"}, 2},
        {{"--load-slot", "-1"}, 2},
        {{"--load-slot", "299"}, -1},
        {{"--load-slot", "65535"}, -1},
        {{"--list-worlds", "--export-all-worlds", "--audit-worlds", "--export-startup", "--headless"}, -1},
        {{"--new-game", "--scene", "X"}, 2},
        {{"--scene", "X", "--new-game"}, 2},
        {{"--movie", "1", "--scene", "X"}, 2},
        {{"--new-game", "--movie", "1"}, 2},
        {{"--water", "Modern"}, 2},
        {{"--splash", "DOS"}, 2},
        {{"--splash", "dos", "--mode", "modern"}, -1},
        {{"--install", ""}, 2},
        {{"--unknown"}, 2},
        {{"-x"}, 2},
        {{"--log", "kelva=loud"}, 2},
        {{"--log-file", "nonsense value"}, 2},
        {{"--control", "127.0.0.1:\xff"}, 2},
        {{"--control", "[::1]:7117"}, -1},
        {{"--help"}, 0},
        {{"--version"}, 0},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(status(c.args), c.status) << joined;
    }
}

TEST(CommandLine, RecordFields) {
    auto r = parse({"--scene", "island", "--view", "0,0,0,0,0,0,1", "--skip-startup", "--volume", "50", "--mode",
                    "modern", "--sky", "faithful", "--install", "/g", "--log", "warn", "--log-dir", "/l", "--headless",
                    "--control", "127.0.0.1:9"});
    ASSERT_TRUE(std::holds_alternative<Args>(r));
    const Args& a = std::get<Args>(r);
    EXPECT_EQ(a.game.scene, "ISLAND");
    ASSERT_TRUE(a.game.view);
    EXPECT_TRUE(a.game.skip_startup);
    EXPECT_FALSE(a.game.new_game);
    EXPECT_EQ(a.game.volume, 50);
    EXPECT_EQ(a.game.mode, "modern");
    EXPECT_EQ(a.game.sky, "faithful");
    EXPECT_FALSE(a.game.water);
    EXPECT_EQ(a.install.install, std::filesystem::path("/g"));
    EXPECT_EQ(a.log.console, "warn");
    EXPECT_EQ(a.log.log_file, "info,kelva=debug");
    EXPECT_EQ(a.log.dir, std::filesystem::path("/l"));
    EXPECT_TRUE(a.headless);
    EXPECT_EQ(a.control, "127.0.0.1:9");
    EXPECT_FALSE(a.load_slot);
}

TEST(CommandLine, EnvironmentFallbacks) {
    ::setenv("KELVA_CONTROL_ADDR", "127.0.0.1:1234", 1);
    ::setenv("SALTMERE_DIR", "/from/env", 1);
    ::setenv("KELVA_LOG_FILE", "off", 1);
    auto plain = parse({});
    auto given = parse({"--control", "127.0.0.1:5", "--install", "/given", "--log-file", "warn"});
    ::setenv("KELVA_LOG_FILE", "kelva=shout", 1);
    int bad_env = status({});
    ::unsetenv("KELVA_LOG_FILE");
    ::setenv("KELVA_CONTROL_ADDR", "127.0.0.1:\xff", 1);
    int bad_control_env = status({});
    ::unsetenv("KELVA_CONTROL_ADDR");
    ::unsetenv("SALTMERE_DIR");
    ::unsetenv("KELVA_LOG_FILE");
    ASSERT_TRUE(std::holds_alternative<Args>(plain));
    EXPECT_EQ(std::get<Args>(plain).control, "127.0.0.1:1234");
    EXPECT_EQ(std::get<Args>(plain).install.install, std::filesystem::path("/from/env"));
    EXPECT_EQ(std::get<Args>(plain).log.log_file, "off");
    ASSERT_TRUE(std::holds_alternative<Args>(given));
    EXPECT_EQ(std::get<Args>(given).control, "127.0.0.1:5");
    EXPECT_EQ(std::get<Args>(given).install.install, std::filesystem::path("/given"));
    EXPECT_EQ(std::get<Args>(given).log.log_file, "warn");
    EXPECT_EQ(bad_env, 2) << "an unreadable filter in the environment is refused like one on the command line";
    EXPECT_EQ(bad_control_env, 2) << "a control address that is no text is refused from the environment too";
}

TEST(CommandLine, ReasonTextsReachTheUser) {
    std::string err;
    parse({"--view", "1,2,3"}, &err);
    EXPECT_NE(err.find("view requires seven finite numbers: x,y,z,qx,qy,qz,qw"), std::string::npos) << err;
    parse({"--scene", "MAP-1"}, &err);
    EXPECT_NE(err.find("scene must be a WORLD.INI ID or an alphanumeric map stem"), std::string::npos) << err;
}

TEST(Presentation, FidelityFromSettingsAndOptions) {
    using kelva_game::fidelity::Fidelity;
    using kelva_game::fidelity::Mode;
    kelva_app::launch::GameOptions g;
    EXPECT_EQ(kelva::compute_fidelity(Fidelity{}, g), Fidelity{});

    g.mode = "modern";
    g.sky = "faithful";
    Fidelity f = kelva::compute_fidelity(Fidelity{}, g);
    Fidelity expected = Fidelity::all(Mode::Modern);
    expected.sky = Mode::Faithful;
    EXPECT_EQ(f, expected);

    kelva_app::launch::GameOptions only_water;
    only_water.water = "modern";
    Fidelity w{};
    w.water = Mode::Modern;
    EXPECT_EQ(kelva::compute_fidelity(Fidelity{}, only_water), w);

    kelva_app::launch::GameOptions faithful;
    faithful.mode = "faithful";
    EXPECT_EQ(kelva::compute_fidelity(Fidelity::all(Mode::Modern), faithful), Fidelity{});

    kelva_app::launch::GameOptions per_area;
    per_area.controls = "modern";
    per_area.camera = "modern";
    per_area.music = "modern";
    per_area.fog = "modern";
    Fidelity p{};
    p.player_controller = p.camera = p.music = p.fog = Mode::Modern;
    EXPECT_EQ(kelva::compute_fidelity(Fidelity{}, per_area), p);
}
