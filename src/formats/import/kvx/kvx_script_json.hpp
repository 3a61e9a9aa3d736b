#pragma once
// The JSON form of script operands and operations, declared once for the record
// family and so for both of its instantiations: the decoder's records here and the
// cached program records of the script machine (vrel/program.hpp). Tag texts, keys,
// key order and widths come from these declarations only, so the decoder's value
// tree is always a valid input for the program readers.
#include <array>
#include <string_view>
#include <tuple>
#include <variant>

#include "base/json_record.hpp"
#include "formats/import/kvx/kvx_script_program.hpp"

namespace olvex::import::kvx::script_program::json_form {

namespace j = kelva_base::json;

inline constexpr std::array kObjectVariants = {
    j::unit_variant("me", "Me"),         j::unit_variant("player", "Player"), j::unit_variant("camera", "Camera"),
    j::struct_variant("named", "Named"), j::struct_variant("local", "Local")};

inline constexpr std::array kPlaceVariants = {j::struct_variant("flag", "Flag"), j::struct_variant("local", "Local"),
                                              j::struct_variant("property", "Property")};

inline constexpr std::array kValueVariants = {
    j::struct_variant("integer", "Integer"), j::struct_variant("string", "String"),
    j::struct_variant("read", "Read"),       j::struct_variant("update", "Update"),
    j::struct_variant("call", "Call"),       j::struct_variant("object_call", "ObjectCall")};

inline constexpr std::array kOperationVariants = {
    j::struct_variant("call", "Call"),
    j::struct_variant("object_call", "ObjectCall"),
    j::struct_variant("assign", "Assign"),
    j::struct_variant("increment", "Increment"),
    j::struct_variant("if", "If"),
    j::struct_variant("goto", "Goto"),
    j::struct_variant("end", "End"),
    j::struct_variant("gosub", "Gosub"),
    j::unit_variant("return", "Return"),
    j::unit_variant("endint", "Endint"),
    j::struct_variant("anchor", "Anchor"),
    j::unit_variant("yield", "Yield"),
    j::struct_variant("task_stop", "TaskStop"),
    j::struct_variant("task_pause", "TaskPause"),
    j::struct_variant("task_resume", "TaskResume"),
    j::struct_variant("script_rv", "ScriptRv"),
    j::struct_variant("unsupported", "Unsupported")};

}  // namespace olvex::import::kvx::script_program::json_form

namespace kelva_base::json {

namespace sp = olvex::import::kvx::script_program;

template <>
struct Enum<sp::CallKind> {
    static constexpr std::array<std::string_view, 3> names = {"task", "multitask", "function"};
};

template <>
struct Internal<sp::Object> {
    static constexpr std::string_view name = "Object";
    static constexpr auto variants = sp::json_form::kObjectVariants;
    static constexpr auto fields =
        std::make_tuple(std::tuple<>{}, std::tuple<>{}, std::tuple<>{}, std::make_tuple(field("string", &sp::Object::string)),
                        std::make_tuple(field("index", &sp::Object::index)));
    static std::size_t index(const sp::Object& o) { return static_cast<std::size_t>(o.kind); }
    static void select(sp::Object& o, std::size_t i) { o.kind = static_cast<sp::Object::Kind>(i); }
};

template <>
struct Internal<sp::Place> {
    static constexpr std::string_view name = "Place";
    static constexpr auto variants = sp::json_form::kPlaceVariants;
    // One member holds both indexes: a flag's is 16-bit, a local's 8-bit.
    static constexpr auto fields = std::make_tuple(
        std::make_tuple(field("index", &sp::Place::index)), std::make_tuple(field_as<std::uint8_t>("index", &sp::Place::index)),
        std::make_tuple(field("object", &sp::Place::object), field("reference", &sp::Place::reference)));
    static std::size_t index(const sp::Place& p) { return static_cast<std::size_t>(p.kind); }
    static void select(sp::Place& p, std::size_t i) { p.kind = static_cast<sp::Place::Kind>(i); }
};

// An owned nested record: read into place, written as the record (null when empty).
template <class T>
struct Codec<sp::Boxed<T>> {
    template <class Src>
    static bool read(Src& s, sp::Boxed<T>& out) {
        T value{};
        if (!kelva_base::json::read(s, value)) return false;
        out = sp::Boxed<T>(std::move(value));
        return true;
    }
    static void write(Writer& w, const sp::Boxed<T>& b) {
        if (b) kelva_base::json::write(w, *b);
        else w.null();
    }
    static Value to_value(const sp::Boxed<T>& b, std::pmr::memory_resource* arena) {
        return b ? kelva_base::json::to_value(*b, arena) : Value(nullptr);
    }
    static Value to_value(const sp::Boxed<T>& b) { return to_value(b, std::pmr::get_default_resource()); }
};

template <class F>
struct Internal<sp::BasicValue<F>> {
    using V = sp::BasicValue<F>;
    static constexpr std::string_view name = "Value";
    static constexpr auto variants = sp::json_form::kValueVariants;
    static constexpr auto fields = std::make_tuple(
        std::make_tuple(field("value", &V::value)), std::make_tuple(field("index", &V::index)),
        std::make_tuple(field("place", &V::place)), std::make_tuple(field("place", &V::place), field("delta", &V::delta)),
        std::make_tuple(field("call", &V::call)), std::make_tuple(field("call", &V::call)));
    static std::size_t index(const V& v) { return static_cast<std::size_t>(v.kind); }
    static void select(V& v, std::size_t i) { v.kind = static_cast<typename V::Kind>(i); }
};

template <class F>
struct Record<sp::BasicCall<F>> {
    using C = sp::BasicCall<F>;
    static constexpr std::string_view name = "Call";
    static constexpr auto fields =
        std::make_tuple(field("function_id", &C::function_id), field("kind", &C::kind), field("target", &C::target),
                        field("function", &C::function), field("arguments", &C::arguments));
};

template <class F>
struct Record<sp::BasicFormula<F>> {
    using Fm = sp::BasicFormula<F>;
    static constexpr std::string_view name = "Formula";
    static constexpr auto fields = std::make_tuple(field("first", &Fm::first), field("rest", &Fm::rest));
};

template <class F>
struct Record<sp::BasicCondition<F>> {
    using C = sp::BasicCondition<F>;
    static constexpr std::string_view name = "Condition";
    static constexpr auto fields = std::make_tuple(field("lhs", &C::lhs), field("comparison", &C::comparison),
                                                   field("rhs", &C::rhs), field("conjunction", &C::conjunction));
};

template <class F>
struct Internal<sp::BasicOperation<F>> {
    static constexpr std::string_view name = "Operation";
    static constexpr auto variants = sp::json_form::kOperationVariants;
    static constexpr auto fields = std::make_tuple(
        std::make_tuple(field("call", &sp::op::BasicCallOp<F>::call)),
        std::make_tuple(field("call", &sp::op::BasicObjectCall<F>::call)),
        std::make_tuple(field("destination", &sp::op::BasicAssign<F>::destination),
                        field("formula", &sp::op::BasicAssign<F>::formula)),
        std::make_tuple(field("destination", &sp::op::Increment::destination), field("delta", &sp::op::Increment::delta)),
        std::make_tuple(field("conditions", &sp::op::BasicIf<F>::conditions), field("target", &sp::op::BasicIf<F>::target)),
        std::make_tuple(field("target", &sp::op::Goto::target)), std::make_tuple(field("target", &sp::op::End::target)),
        std::make_tuple(field("target", &sp::op::Gosub::target)), std::tuple<>{}, std::tuple<>{},
        std::make_tuple(field("value", &sp::op::Anchor::value)), std::tuple<>{},
        std::make_tuple(field("label", &sp::op::TaskStop::label)), std::make_tuple(field("label", &sp::op::TaskPause::label)),
        std::make_tuple(field("label", &sp::op::TaskResume::label)),
        std::make_tuple(field("expected", &sp::op::ScriptRv::expected), field("target", &sp::op::ScriptRv::target),
                        field("save_return", &sp::op::ScriptRv::save_return)),
        std::make_tuple(field("reason", &sp::op::Unsupported::reason)));
    // Operations are only ever tagged by text.
    static constexpr bool string_tag_only = true;
};

template <class F>
struct Record<sp::BasicStep<F>> {
    using S = sp::BasicStep<F>;
    static constexpr std::string_view name = "Step";
    static constexpr auto fields = std::make_tuple(field("next", &S::next), field("operation", &S::operation));
};

}  // namespace kelva_base::json
