// KEYS.INI, FOG.INI and SURFACE.INI.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/import/fog_ini.hpp"
#include "formats/import/keys_ini.hpp"
#include "formats/import/surface_ini.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace olvex::import;
    if (auto keys = keys_ini::parse_keys_ini(text); keys.ok()) (void)keys_ini::keys_entry_binding(*keys);
    (void)fog_ini::parse_fog_ini(text);
    if (auto surfaces = surface_ini::parse_surface_ini(text); surfaces.ok())
        (void)surface_ini::surface_type_for_texture(surfaces->assignments, 130);
    return 0;
}
