#pragma once
// Install files read as text and handed to their readers.
#include <array>
#include <cstdint>
#include <string_view>

#include "assets/source/original_source.hpp"
#include "formats/import/vrel_def.hpp"

namespace kelva_assets::source {

// "vrel386/VREL386.DEF" through the source; a parse failure reads
// "vrel386/VREL386.DEF" with the reader's error as its cause.
kelva_base::Result<olvex::import::vrel_def::VrelDef> read_script_definitions(const OriginalSource& source);

// The eight user keys of KEYS.INI in the reader's slot order, with the caller's number.
struct UserKeys {
    std::array<std::uint8_t, 8> keys{};
    std::uint32_t number = 0;
    bool operator==(const UserKeys&) const = default;
};
kelva_base::Result<UserKeys> read_user_keys(std::string_view keys_ini_text, std::uint32_t number);

}  // namespace kelva_assets::source
