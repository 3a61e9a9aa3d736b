#pragma once
// The fixed name tables of the script machine: native functions by a 16-bit
// number, actor properties by an 8-bit number. Ids are shown by their names.
#include <cstdint>
#include <span>
#include <string_view>

#include <fmt/format.h>

namespace kelva_vrel {

enum class FunctionId : std::uint16_t {};
enum class ReferenceId : std::uint8_t {};

inline constexpr std::size_t kFunctionCount = 373;
inline constexpr std::size_t kReferenceCount = 226;
inline constexpr std::uint16_t kNoFunction = 0xFFFF;
inline constexpr std::uint8_t kNoReference = 0xFF;

// The two tables, in id order.
std::span<const std::string_view> function_names();
std::span<const std::string_view> reference_names();

// Position of the entry equal to `name` under ASCII case folding, or the sentinel.
std::uint16_t function_id_by_name(std::string_view name);
std::uint8_t reference_id_by_name(std::string_view name);

// The name as the table spells it. An id always indexes its table (only lookups and
// checked readers make one); an out-of-table number shows as "?" rather than reading past it.
std::string_view function_name(FunctionId id);
std::string_view reference_name(ReferenceId id);

constexpr std::uint16_t raw(FunctionId id) { return static_cast<std::uint16_t>(id); }
constexpr std::uint8_t raw(ReferenceId id) { return static_cast<std::uint8_t>(id); }

}  // namespace kelva_vrel

template <>
struct fmt::formatter<kelva_vrel::FunctionId> : fmt::formatter<std::string_view> {
    template <class Ctx>
    auto format(kelva_vrel::FunctionId id, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(kelva_vrel::function_name(id), ctx);
    }
};

template <>
struct fmt::formatter<kelva_vrel::ReferenceId> : fmt::formatter<std::string_view> {
    template <class Ctx>
    auto format(kelva_vrel::ReferenceId id, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(kelva_vrel::reference_name(id), ctx);
    }
};
