#pragma once
// The top-level command line: the install, game and log option groups and the program's own
// options that pick a one-shot job, the headless mode, a slot to restore and the control address.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/launch.hpp"
#include "app/logging.hpp"

namespace kelva {

struct Args {
    kelva_app::launch::InstallArgs install;
    kelva_app::launch::GameOptions game;
    kelva_app::logging::LogArgs log;
    bool headless = false;
    bool audit_worlds = false;
    bool export_scene = false;
    bool list_worlds = false;
    bool export_all_worlds = false;
    bool export_startup = false;
    std::optional<std::uint16_t> load_slot;
    bool list_slots = false;
    std::optional<std::string> control;
};

// Parsing ends in one of three ways: the record, a request to end at once with a status after
// the parser printed its help, version or error text.
struct ParseExit {
    int status = 0;
};

// `argv` starts with the program's own path. Help and version text go to `out`, refusals to `err`.
std::variant<Args, ParseExit> parse_args(const std::vector<std::string>& argv, std::string* out = nullptr,
                                         std::string* err = nullptr);

}  // namespace kelva
