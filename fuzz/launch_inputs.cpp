// Texts the launch layer reads from files and the command line: the save-slot header, the
// remembered install, the settings file, log filters and the --view value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/launch.hpp"
#include "app/logging.hpp"
#include "app/native_install.hpp"
#include "main/session/slots.hpp"
#include "main/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)kelva::session::slots::read_header(text);
    (void)kelva_app::native_install::decode_remembered(text);
    (void)kelva::settings_from_toml(text);
    auto filter = kelva_app::logging::Filter::parse_lenient(text);
    (void)filter.enabled(kelva_app::logging::Level::Info, "kelva_app");
    (void)kelva_app::logging::Filter::parse_strict(text);
    std::string s(text);
    (void)kelva_app::launch::parse_view(s);
    (void)kelva_app::launch::parse_scene(s);
    (void)kelva_app::logging::quote_text(text);
    return 0;
}
