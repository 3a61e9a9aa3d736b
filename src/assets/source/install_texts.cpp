#include "assets/source/install_texts.hpp"

#include "formats/import/keys_ini.hpp"

namespace kelva_assets::source {

kelva_base::Result<olvex::import::vrel_def::VrelDef> read_script_definitions(const OriginalSource& source) {
    static constexpr std::string_view kPath = "vrel386/VREL386.DEF";
    KELVA_TRY_ASSIGN(std::string name, normalize_separators(source, kPath));
    KELVA_TRY_ASSIGN(std::string text, source.read_text(name));
    auto parsed = olvex::import::vrel_def::parse_vrel_def(text);
    if (!parsed) return std::move(parsed).error().context(std::string(kPath));
    return std::move(parsed).value();
}

kelva_base::Result<UserKeys> read_user_keys(std::string_view keys_ini_text, std::uint32_t number) {
    KELVA_TRY_ASSIGN(auto keys, olvex::import::keys_ini::parse_keys_ini(keys_ini_text));
    return UserKeys{keys.user, number};
}

}  // namespace kelva_assets::source
