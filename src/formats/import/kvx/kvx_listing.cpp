#include "formats/import/kvx/kvx_listing.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/bytes.hpp"
#include "formats/import/ini_text.hpp"

namespace olvex::import::kvx::script {

using kelva_base::Error;
using kelva_base::Result;
using kelva_base::Status;

namespace {

Error end_error() { return Error(kUnexpectedEnd); }

// Counts `n` bytes about to be read against the listing's allowance.
bool within_budget(ScriptListing& l, std::size_t n) {
    const std::uint64_t limit = kReadsPerCodeByte * l.code.size() + kReadAllowance;
    if (l.reads > limit || n > limit - l.reads) return false;
    l.reads += n;
    return true;
}

Result<std::uint8_t> u8(ScriptListing& l) {
    if (l.position >= l.code.size()) return end_error();
    if (!within_budget(l, 1)) return Error(kWorkLimitExceeded);
    return l.code[l.position++];
}

Result<std::uint16_t> u16(ScriptListing& l) {
    if (!kelva_base::fits(l.code, l.position, 2)) return end_error();
    if (!within_budget(l, 2)) return Error(kWorkLimitExceeded);
    const auto v = kelva_base::load_u16le(l.code.data() + l.position);
    l.position += 2;
    return v;
}

Result<std::uint32_t> u32(ScriptListing& l) {
    if (!kelva_base::fits(l.code, l.position, 4)) return end_error();
    if (!within_budget(l, 4)) return Error(kWorkLimitExceeded);
    const auto v = kelva_base::load_u32le(l.code.data() + l.position);
    l.position += 4;
    return v;
}

Status skip(ScriptListing& l, std::size_t n) {
    if (!kelva_base::fits(l.code, l.position, n)) return end_error();
    if (!within_budget(l, n)) return Error(kWorkLimitExceeded);
    l.position += n;
    return {};
}

std::string hex_target(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

std::string hex_byte(std::uint8_t v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

bool named_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return ini_text::equals_ascii_nocase(name, n); });
}

const char* comparison_text(std::uint8_t c) {
    static constexpr const char* texts[] = {"=", "!=", "<", ">", "<=", ">="};
    return c < 6 ? texts[c] : "?";
}

const char* operator_text(std::uint8_t c) {
    static constexpr const char* texts[] = {"+", "-", "*", "/", "<<", ">>", "&", "|", "^"};
    return texts[c - 1];
}

std::string reference_name(const ScriptListing& l, std::uint16_t n) {
    if (l.definitions && n < l.definitions->references.size()) return l.definitions->references[n];
    return "ref_" + std::to_string(n);
}

std::string flag_name(const ScriptListing& l, std::uint16_t n) {
    if (l.definitions && n < l.definitions->flags.size()) return l.definitions->flags[n].name;
    return "Flag" + std::to_string(n);
}

std::string string_text(const ScriptListing& l, std::uint64_t index) {
    if (index < l.strings.size()) return "\"" + l.strings[index] + "\"";
    return "strings[" + std::to_string(index) + "]";
}

std::string argument_annotation(const ScriptListing& l, std::int32_t value, const CallContext* ctx) {
    if (!ctx || ctx->argument_index != 0) return std::to_string(value);
    const std::string_view name = ctx->function;
    if (named_one_of(name, {"ykd", "ykdp", "ykdanim", "ykdpanim", "ambientykd", "addlog", "activate", "menuadditem",
                            "torchactivate"})) {
        const auto u = static_cast<std::uint32_t>(value);
        std::string chars;
        for (int i = 0; i < 4; ++i) {
            const auto ch = static_cast<std::uint8_t>(u >> (8 * i));
            if (ch < 0x20 || ch > 0x7E) return std::to_string(value);
            chars.push_back(static_cast<char>(ch));
        }
        return "\"" + chars + "\"";
    }
    if (named_one_of(name, {"getmyattr", "setmyattr", "getattribute", "setattribute"})) {
        if (l.definitions && value >= 0 && std::size_t(value) < l.definitions->attributes.size())
            return l.definitions->attributes[std::size_t(value)];
        return std::to_string(value);
    }
    if (named_one_of(name, {"movebyaxis", "smovebyaxis", "rotatebyaxis", "rotatetoaxis", "movealongaxis",
                            "srotatebyaxis", "srotatetoaxis", "smovealongaxis"})) {
        static constexpr const char* axes[] = {"axis_x", "axis_y", "axis_z"};
        if (value >= 0 && value <= 2) return axes[value];
        return std::to_string(value);
    }
    if (named_one_of(name, {"waitanimframe", "syncwithgroup", "playanimation", "pushanimation", "WaitPlayerAnimFrame",
                            "PushControlAnimation"})) {
        if (l.definitions && value >= 0 && std::size_t(value) < l.definitions->animations.size())
            return l.definitions->animations[std::size_t(value)];
        return std::to_string(value);
    }
    return std::to_string(value);
}

Result<std::string> object_text(ScriptListing& l) {
    KELVA_TRY_ASSIGN(std::uint8_t code, u8(l));
    switch (code) {
        case 0:
        case 1:
        case 2: {
            KELVA_TRY(u8(l));
            static constexpr const char* names[] = {"Me", "Player", "Camera"};
            return std::string(names[code]);
        }
        case 4: {
            KELVA_TRY_ASSIGN(std::uint8_t n, u8(l));
            if (n < l.strings.size()) return l.strings[n];
            return "strings[" + std::to_string(n) + "]";
        }
        case 10: {
            KELVA_TRY_ASSIGN(std::uint8_t n, u8(l));
            return "var" + std::to_string(n);
        }
        default: return "ObjectType" + std::to_string(code);
    }
}

// Keeps operand recursion bounded whatever the bytes say.
struct NestingGuard {
    ScriptListing& l;
    bool ok;
    explicit NestingGuard(ScriptListing& listing) : l(listing), ok(listing.nesting < kOperandNestingLimit) {
        if (ok) ++l.nesting;
    }
    ~NestingGuard() {
        if (ok) --l.nesting;
    }
};

Result<std::string> nested_operand(ScriptListing& l, TextMode mode, const CallContext* ctx) {
    NestingGuard guard(l);
    if (!guard.ok) return Error("nesting limit exceeded");
    return operand_text(l, mode, ctx);
}

Result<std::string> call_text(ScriptListing& l, bool prefix) {
    KELVA_TRY_ASSIGN(std::uint16_t id, u16(l));
    std::string name = (l.definitions && id < l.definitions->functions.size()) ? l.definitions->functions[id].name
                                                                               : "func_" + std::to_string(id);
    std::uint8_t count = 0;
    if (id != 0) {
        KELVA_TRY_ASSIGN(count, u8(l));
    }
    std::string text = prefix ? "@" : "";
    text += name;
    text += "(";
    for (std::uint8_t i = 0; i < count; ++i) {
        const CallContext ctx{name, i};
        KELVA_TRY_ASSIGN(std::string arg, nested_operand(l, TextMode::Argument, &ctx));
        if (i) text += ", ";
        text += arg;
    }
    text += ")";
    return text;
}

Result<std::string> formula_text(ScriptListing& l) {
    std::string text = " = ";
    while (true) {
        KELVA_TRY_ASSIGN(std::string operand, nested_operand(l, TextMode::FormulaOperand, nullptr));
        text += operand;
        KELVA_TRY_ASSIGN(std::uint8_t c, u8(l));
        if (c >= 1 && c <= 9) {
            text += " ";
            text += operator_text(c);
            text += " ";
            continue;
        }
        if (c == 10 || c == 11) {
            text += c == 10 ? "++" : "--";
            KELVA_TRY(skip(l, 1));
        }
        return text;
    }
}

// "if " and the conditions; then the i32 block end.
Result<std::string> condition_text(ScriptListing& l, std::int32_t& block_end) {
    std::string text = "if ";
    while (true) {
        KELVA_TRY_ASSIGN(std::string left, nested_operand(l, TextMode::ConditionLeft, nullptr));
        KELVA_TRY_ASSIGN(std::uint8_t c, u8(l));
        KELVA_TRY_ASSIGN(std::string right, nested_operand(l, TextMode::ConditionRight, nullptr));
        KELVA_TRY_ASSIGN(std::uint8_t j, u8(l));
        text += left + " " + comparison_text(c) + " " + right;
        if (j == 1) {
            text += " and ";
        } else if (j == 2) {
            text += " or ";
        } else {
            break;
        }
    }
    KELVA_TRY_ASSIGN(std::uint32_t b, u32(l));
    block_end = static_cast<std::int32_t>(b);
    return text;
}

std::size_t clamp_end(std::int64_t end, std::size_t length) {
    return static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(end, 0), std::int64_t(length)));
}

Result<std::string> inline_if(ScriptListing& l) {
    std::int32_t b = 0;
    KELVA_TRY_ASSIGN(std::string text, condition_text(l, b));
    const std::size_t e = clamp_end(b, l.code.size());
    if (e <= l.position) return text;
    std::vector<std::string> items;
    while (l.position < e) {
        const std::size_t at = l.position;
        auto item = nested_operand(l, TextMode::Statement, nullptr);
        if (!item.ok()) {
            items.push_back(std::to_string(at) + ":<error: " + item.error().message() + ">");
            l.position = e;
            break;
        }
        items.push_back(std::to_string(at) + ":" + *item);
    }
    if (!items.empty()) {
        text += " { ";
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) text += "; ";
            text += items[i];
        }
        text += " }";
    }
    return text;
}

// The shown suffix of a flag or local in each mode.
Result<std::string> variable_suffix(ScriptListing& l, TextMode mode, std::size_t argument_skip) {
    switch (mode) {
        case TextMode::Statement: return formula_text(l);
        case TextMode::ConditionLeft:
        case TextMode::ConditionRight: KELVA_TRY(skip(l, 1)); return std::string();
        case TextMode::Argument: KELVA_TRY(skip(l, argument_skip)); return std::string();
        case TextMode::FormulaOperand: return std::string();
    }
    return std::string();
}

// One block if or ScriptRV header; `block_end` is where its block stops.
struct OpenBlock {
    std::size_t end;
};

// The header line of the statement at the position. A block statement returns its block.
Result<std::optional<OpenBlock>> statement_head(ScriptListing& l) {
    if (l.position >= l.code.size()) return end_error();
    const std::size_t at = l.position;
    const std::uint8_t opcode = l.code[at];
    if (opcode == 30) {
        KELVA_TRY(u8(l));
        KELVA_TRY_ASSIGN(std::uint8_t b, u8(l));
        l.lines.push_back({"if <ScriptRv> = " + std::to_string(b), at, l.depth});
        return std::optional<OpenBlock>(OpenBlock{std::min(l.position + 4, l.code.size())});
    }
    if (opcode == 3) {
        KELVA_TRY(u8(l));
        std::int32_t b = 0;
        KELVA_TRY_ASSIGN(std::string text, condition_text(l, b));
        l.lines.push_back({std::move(text), at, l.depth});
        return std::optional<OpenBlock>(OpenBlock{clamp_end(b, l.code.size())});
    }
    KELVA_TRY_ASSIGN(std::string text, operand_text(l, TextMode::Statement, nullptr));
    l.lines.push_back({std::move(text), at, l.depth});
    return std::optional<OpenBlock>();
}

}  // namespace

Result<std::string> operand_text(ScriptListing& l, TextMode mode, const CallContext* ctx) {
    KELVA_TRY_ASSIGN(std::uint8_t opcode, u8(l));
    switch (opcode) {
        case 0:
        case 1:
        case 2: return call_text(l, opcode == 1);
        case 3: return inline_if(l);
        case 4: {
            KELVA_TRY_ASSIGN(std::uint32_t t, u32(l));
            return "Goto " + hex_target(t);
        }
        case 5: {
            KELVA_TRY_ASSIGN(std::uint32_t t, u32(l));
            return t == 0 ? std::string("End") : "End " + hex_target(t);
        }
        case 6: {
            KELVA_TRY_ASSIGN(std::uint16_t n, u16(l));
            std::string text = flag_name(l, n);
            KELVA_TRY_ASSIGN(std::string suffix, variable_suffix(l, mode, 2));
            return text + suffix;
        }
        case 7:
        case 22: {
            KELVA_TRY_ASSIGN(std::uint32_t raw, u32(l));
            const auto v = static_cast<std::int32_t>(raw);
            return mode == TextMode::Argument ? argument_annotation(l, v, ctx) : std::to_string(v);
        }
        case 10: {
            KELVA_TRY_ASSIGN(std::uint8_t n, u8(l));
            std::string text = "var" + std::to_string(n);
            KELVA_TRY_ASSIGN(std::string suffix, variable_suffix(l, mode, 3));
            return text + suffix;
        }
        case 15:
        case 16: {
            KELVA_TRY_ASSIGN(std::string object, object_text(l));
            KELVA_TRY_ASSIGN(std::uint16_t r, u16(l));
            return object + "." + reference_name(l, r) + (opcode == 15 ? "++" : "--");
        }
        case 17: {
            KELVA_TRY_ASSIGN(std::uint32_t t, u32(l));
            return "Gosub " + hex_target(t);
        }
        case 18: return std::string("Return");
        case 19: return std::string("Endint");
        case 20: {
            KELVA_TRY_ASSIGN(std::string object, object_text(l));
            KELVA_TRY_ASSIGN(std::uint16_t r, u16(l));
            std::string text = object + "." + reference_name(l, r);
            if (mode == TextMode::Statement) {
                KELVA_TRY_ASSIGN(std::string f, formula_text(l));
                text += f;
            } else if (mode == TextMode::ConditionLeft || mode == TextMode::ConditionRight) {
                KELVA_TRY(skip(l, 1));
            }
            return text;
        }
        case 21: {
            KELVA_TRY_ASSIGN(std::uint32_t raw, u32(l));
            const auto index = static_cast<std::int32_t>(raw);
            return string_text(l, index < 0 ? 0 : std::uint64_t(index));
        }
        case 23: {
            KELVA_TRY_ASSIGN(std::uint8_t v, u8(l));
            return "<Anchor>=" + std::to_string(v);
        }
        case 25:
        case 26: {
            KELVA_TRY_ASSIGN(std::string object, object_text(l));
            std::string call;
            if (mode == TextMode::Statement) {
                KELVA_TRY_ASSIGN(call, nested_operand(l, TextMode::FormulaOperand, nullptr));
            } else {
                NestingGuard guard(l);
                if (!guard.ok) return Error("nesting limit exceeded");
                KELVA_TRY_ASSIGN(call, call_text(l, false));
            }
            return object + "." + call;
        }
        case 27: {
            KELVA_TRY_ASSIGN(std::uint32_t t, u32(l));
            return "<TaskStop(" + hex_target(t) + ")>";
        }
        case 30: {
            KELVA_TRY_ASSIGN(std::uint8_t b, u8(l));
            std::string text = "if <ScriptRv> = " + std::to_string(b) + " [block";
            for (int i = 0; i < 4; ++i) {
                KELVA_TRY_ASSIGN(std::uint8_t x, u8(l));
                text += " " + hex_byte(x);
            }
            return text + "]";
        }
        default: break;
    }
    return Error("unknown opcode 0x" + hex_byte(opcode));
}

Status list_statement(ScriptListing& l) {
    // Blocks are kept on an explicit stack so that nesting depth costs no native stack.
    std::vector<OpenBlock> open;
    const std::uint32_t base_depth = l.depth;
    while (true) {
        auto head = statement_head(l);
        if (!head.ok()) {
            if (open.empty()) return std::move(head).error();
            l.lines.push_back({"<error: " + head.error().message() + ">", l.position, l.depth});
            l.position = open.back().end;
        } else if (*head) {
            open.push_back(**head);
            ++l.depth;
        }
        while (!open.empty() && l.position >= open.back().end) {
            open.pop_back();
            --l.depth;
        }
        if (open.empty()) {
            l.depth = base_depth;
            return {};
        }
    }
}

void list_script(ScriptListing& l, std::int64_t start) {
    l.position = static_cast<std::size_t>(std::max<std::int64_t>(start, 0));
    while (l.position < l.code.size()) {
        auto r = list_statement(l);
        if (!r.ok()) {
            l.lines.push_back({"<error: " + r.error().message() + ">", l.position, l.depth});
            return;
        }
    }
}

}  // namespace olvex::import::kvx::script
