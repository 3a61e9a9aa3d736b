#include "formats/import/vrel_def.hpp"

#include "formats/import/ini_text.hpp"

namespace olvex::import::vrel_def {
namespace {

using kelva_base::Error;
namespace t = olvex::import::ini_text;

enum class Section { None, Functions, Refs, Equates, Flags };

std::string line_message(const char* section, std::size_t line, const char* what) {
    return std::string(section) + " line " + std::to_string(line) + ": " + what;
}

std::string line_message(const char* section, std::size_t line, const char* what, std::string_view word) {
    return line_message(section, line, what) + " " + std::string(word);
}

}  // namespace

kelva_base::Result<VrelDef> parse_vrel_def(std::string_view text) {
    VrelDef def;
    def.functions.push_back({"NullFunction", VrelFunctionKind::Function, 0});

    Section section = Section::None;
    // These survive section changes: a block left open resumes with [equates].
    bool block_open = false;
    bool attributes_complete = false;
    bool animations_complete = false;

    const auto lines = t::split_lines(text);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::size_t number = index + 1;
        std::string_view line = t::line_content(lines[index]);
        if (line.empty()) continue;

        const std::string lower = t::ascii_lower(line);
        if (lower == "[functions]") { section = Section::Functions; continue; }
        if (lower == "[refs]") { section = Section::Refs; continue; }
        if (lower == "[equates]") { section = Section::Equates; continue; }
        if (lower == "[flags]") { section = Section::Flags; continue; }

        switch (section) {
            case Section::None:
                break;
            case Section::Functions: {
                const auto words = t::split_whitespace(line);
                if (words.size() != 4 || !t::equals_ascii_nocase(words[2], "parms"))
                    return Error(line_message("functions", number, "expected kind name parms count"));
                const std::string kind_word = t::ascii_lower(words[0]);
                VrelFunctionKind kind;
                if (kind_word == "task") kind = VrelFunctionKind::Task;
                else if (kind_word == "multitask") kind = VrelFunctionKind::Multitask;
                else if (kind_word == "function") kind = VrelFunctionKind::Function;
                else return Error(line_message("functions", number, "unknown declaration", words[0]));
                const auto count = t::parse_u8(words[3]);
                if (!count) return Error(line_message("functions", number, "invalid parameter count", words[3]));
                def.functions.push_back({std::string(words[1]), kind, *count});
                break;
            }
            case Section::Refs:
                def.references.emplace_back(line);
                break;
            case Section::Flags: {
                const auto words = t::split_whitespace(line);
                if (words.size() != 3) return Error(line_message("flags", number, "expected type name value"));
                const std::string type = t::ascii_lower(words[0]);
                if (type != "flipflop" && type != "number" && type != "bool")
                    return Error(line_message("flags", number, "unknown type", words[0]));
                const std::string value_word = t::ascii_lower(words[2]);
                std::int32_t value;
                if (value_word == "true") {
                    value = 1;
                } else if (value_word == "false") {
                    value = 0;
                } else if (const auto parsed = t::parse_i32(words[2])) {
                    value = *parsed;
                } else {
                    return Error(line_message("flags", number, "invalid initial value", words[2]));
                }
                def.flags.push_back({std::string(words[1]), std::string(words[0]), value});
                break;
            }
            case Section::Equates: {
                if (lower == "auto") {
                    block_open = true;
                } else if (lower == "endauto") {
                    // A block that named no attribute does not count.
                    if (block_open && !def.attributes.empty()) {
                        if (attributes_complete) animations_complete = true;
                        attributes_complete = true;
                    }
                    block_open = false;
                } else if (block_open && line.find('=') == std::string_view::npos) {
                    if (!attributes_complete) def.attributes.emplace_back(line);
                    else if (!animations_complete) def.animations.emplace_back(line);
                }
                break;
            }
        }
    }
    return def;
}

}  // namespace olvex::import::vrel_def
