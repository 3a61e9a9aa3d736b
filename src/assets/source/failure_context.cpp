#include "assets/source/failure_context.hpp"

#include "formats/import/ini_text.hpp"

namespace kelva_assets::source {

std::string bank_text(std::uint32_t bank) {
    std::string digits = std::to_string(bank);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

std::string quoted_text(std::string_view text) { return olvex::import::ini_text::quoted(text); }

std::string optional_number_text(std::optional<std::int64_t> value) {
    return value ? "Some(" + std::to_string(*value) + ")" : "None";
}

std::string json_text(const std::optional<kelva_base::json::Value>& value) {
    return value ? kelva_base::json::to_compact(*value) : "null";
}

std::string path_text(const std::filesystem::path& path) { return olvex::import::ini_text::utf8_lossy(path.string()); }

}  // namespace kelva_assets::source
