#include "console/values.hpp"

#include <cstdlib>

namespace kelva_console::values {

using kelva_base::Error;

std::uint32_t parse_leading_digits(std::string_view text, unsigned radix) {
    if (radix < 2 || radix > 36) std::abort();  // a programming error, never input
    std::uint32_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = unsigned(c - '0');
        } else if (c >= 'a' && c <= 'z') {
            digit = unsigned(c - 'a') + 10;
        } else if (c >= 'A' && c <= 'Z') {
            digit = unsigned(c - 'A') + 10;
        } else {
            break;
        }
        if (digit >= radix) break;
        value = value * radix + digit;
    }
    return value;
}

kelva_base::Result<std::int32_t> parse_console_value(std::string_view text, std::vector<std::string>& warnings,
                                                     const SymbolLookup* lookup) {
    if (text.empty()) return Error("missing console value");
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return Error("console value requires ASCII bytes");
    if (text[0] == '"') {
        if (text.size() < 5) return Error("quoted console value requires four following bytes");
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<unsigned char>(text[1 + i])) << (8 * i);
        return static_cast<std::int32_t>(value);
    }
    if (text[0] == '%') return 0;
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x')
        return static_cast<std::int32_t>(parse_leading_digits(text.substr(2), 16));
    if (text == "-") return 0;
    if (text[0] == '-') return static_cast<std::int32_t>(0u - parse_leading_digits(text.substr(1), 10));
    if (text[0] >= '0' && text[0] <= '9') return static_cast<std::int32_t>(parse_leading_digits(text, 10));

    if (!lookup || !*lookup) return Error("console symbol lookup is unavailable");
    const std::string name(text);
    auto found = (*lookup)(name);
    if (!found) return std::move(found).error();
    if (!found.value()) {
        warnings.push_back("unknown console symbol " + name + "; using 1");
        return 1;
    }
    return static_cast<std::int32_t>(*found.value());
}

}  // namespace kelva_console::values
