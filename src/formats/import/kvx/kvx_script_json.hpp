#pragma once
// The JSON form of script operands and operations, declared once for both record
// families that carry it: the decoder's records here and the cached program records
// of the script machine (which share Object, Place and CallKind with the decoder).
// Tag texts, keys, key order and widths come from these declarations only, so the
// decoder's value tree is always a valid input for the program readers.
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

// Field lists shaped by member names, so both families use one declaration.
template <class V>
constexpr auto value_fields() {
    return std::make_tuple(std::make_tuple(j::field("value", &V::value)), std::make_tuple(j::field("index", &V::index)),
                           std::make_tuple(j::field("place", &V::place)),
                           std::make_tuple(j::field("place", &V::place), j::field("delta", &V::delta)),
                           std::make_tuple(j::field("call", &V::call)), std::make_tuple(j::field("call", &V::call)));
}

template <class C>
constexpr auto call_fields() {
    return std::make_tuple(j::field("function_id", &C::function_id), j::field("kind", &C::kind),
                           j::field("target", &C::target), j::field("function", &C::function),
                           j::field("arguments", &C::arguments));
}

template <class F>
constexpr auto formula_fields() {
    return std::make_tuple(j::field("first", &F::first), j::field("rest", &F::rest));
}

template <class C>
constexpr auto condition_fields() {
    return std::make_tuple(j::field("lhs", &C::lhs), j::field("comparison", &C::comparison), j::field("rhs", &C::rhs),
                           j::field("conjunction", &C::conjunction));
}

template <class S>
constexpr auto step_fields() {
    return std::make_tuple(j::field("next", &S::next), j::field("operation", &S::operation));
}

template <class Op, std::size_t I>
using Kind = std::variant_alternative_t<I, Op>;

template <class Op>
constexpr auto operation_fields() {
    return std::make_tuple(
        std::make_tuple(j::field("call", &Kind<Op, 0>::call)), std::make_tuple(j::field("call", &Kind<Op, 1>::call)),
        std::make_tuple(j::field("destination", &Kind<Op, 2>::destination), j::field("formula", &Kind<Op, 2>::formula)),
        std::make_tuple(j::field("destination", &Kind<Op, 3>::destination), j::field("delta", &Kind<Op, 3>::delta)),
        std::make_tuple(j::field("conditions", &Kind<Op, 4>::conditions), j::field("target", &Kind<Op, 4>::target)),
        std::make_tuple(j::field("target", &Kind<Op, 5>::target)), std::make_tuple(j::field("target", &Kind<Op, 6>::target)),
        std::make_tuple(j::field("target", &Kind<Op, 7>::target)), std::tuple<>{}, std::tuple<>{},
        std::make_tuple(j::field("value", &Kind<Op, 10>::value)), std::tuple<>{},
        std::make_tuple(j::field("label", &Kind<Op, 12>::label)), std::make_tuple(j::field("label", &Kind<Op, 13>::label)),
        std::make_tuple(j::field("label", &Kind<Op, 14>::label)),
        std::make_tuple(j::field("expected", &Kind<Op, 15>::expected), j::field("target", &Kind<Op, 15>::target),
                        j::field("save_return", &Kind<Op, 15>::save_return)),
        std::make_tuple(j::field("reason", &Kind<Op, 16>::reason)));
}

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

template <>
struct Internal<sp::Value> {
    static constexpr std::string_view name = "Value";
    static constexpr auto variants = sp::json_form::kValueVariants;
    static constexpr auto fields = sp::json_form::value_fields<sp::Value>();
    static std::size_t index(const sp::Value& v) { return static_cast<std::size_t>(v.kind); }
    static void select(sp::Value& v, std::size_t i) { v.kind = static_cast<sp::Value::Kind>(i); }
};

template <>
struct Record<sp::Call> {
    static constexpr std::string_view name = "Call";
    static constexpr auto fields = sp::json_form::call_fields<sp::Call>();
};

template <>
struct Record<sp::Formula> {
    static constexpr std::string_view name = "Formula";
    static constexpr auto fields = sp::json_form::formula_fields<sp::Formula>();
};

template <>
struct Record<sp::Condition> {
    static constexpr std::string_view name = "Condition";
    static constexpr auto fields = sp::json_form::condition_fields<sp::Condition>();
};

template <>
struct Internal<sp::Operation> {
    static constexpr std::string_view name = "Operation";
    static constexpr auto variants = sp::json_form::kOperationVariants;
    static constexpr auto fields = sp::json_form::operation_fields<sp::Operation>();
    // Operations are only ever tagged by text.
    static constexpr bool string_tag_only = true;
};

template <>
struct Record<sp::Step> {
    static constexpr std::string_view name = "Step";
    static constexpr auto fields = sp::json_form::step_fields<sp::Step>();
};

}  // namespace kelva_base::json
