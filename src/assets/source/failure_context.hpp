#pragma once
// Context texts over a step's failures. The text is built only when the
// operation failed; the failure stays below it as its cause. Value forms the
// texts share: bank numbers, quoted text, optional numbers, compact JSON and
// host paths.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "base/json.hpp"
#include "formats/import/error.hpp"

namespace kelva_assets::source {

inline kelva_base::Error as_cause(kelva_base::Error error) { return error; }
inline kelva_base::Error as_cause(const olvex::OlvexError& error) { return error.to_error(); }

// A reader's result as a plain result, its failure unchanged.
template <class T>
kelva_base::Result<T> without_context(olvex::OlvexResult<T> result) {
    if (!result) return result.error().to_error();
    return std::move(result).value();
}

// `result` unchanged on success; otherwise its failure under `make_text()`.
template <class T, class E, class MakeText>
kelva_base::Result<T> with_context(kelva_base::BasicResult<T, E> result, MakeText&& make_text) {
    if (result.ok()) {
        if constexpr (std::is_void_v<T>) return {};
        else return std::move(result).value();
    }
    return as_cause(std::move(result).error()).context(std::string(make_text()));
}

// {bank:03}: at least three digits, zero-filled ("007", "123", "1234").
std::string bank_text(std::uint32_t bank);
// {text, quoted}: double quotes, with quotes, backslashes and control characters escaped.
std::string quoted_text(std::string_view text);
// {set, optional}: "None" or "Some(n)".
std::string optional_number_text(std::optional<std::int64_t> value);
// {json}: compact JSON; "null" when absent.
std::string json_text(const std::optional<kelva_base::json::Value>& value);
// {path}: the host path, invalid bytes shown as the replacement character.
std::string path_text(const std::filesystem::path& path);

}  // namespace kelva_assets::source
