#include "vrel/executable.hpp"

#include <algorithm>
#include <optional>

namespace kelva_vrel {

namespace {

// Literals and local reads are the operands the fast forms take.
bool fast_operand(const Value& value, std::size_t variable_count, plan::Operand& out) {
    if (value.kind == Value::Kind::Integer) {
        out = {false, 0, value.value};
        return true;
    }
    if (value.kind == Value::Kind::Read && value.place.kind == Place::Kind::Local &&
        value.place.index < variable_count) {
        out = {true, static_cast<std::uint8_t>(value.place.index), 0};
        return true;
    }
    return false;
}

bool fast_local(const Place& place, std::size_t variable_count) {
    return place.kind == Place::Kind::Local && place.index < variable_count;
}

}  // namespace

ExecutableProgram::ExecutableProgram(Program program) : program_(std::move(program)) {
    const std::size_t locals = program_.variables.size();
    steps_.reserve(program_.steps.size());
    for (const auto& [number, step] : program_.steps) {
        plan::Step s;
        s.number = number;
        s.next_number = step.next;
        s.operation = &step.operation;
        steps_.push_back(s);
    }
    for (plan::Step& s : steps_) {
        const Operation& operation = *s.operation;
        s.next = index_of(s.next_number);
        std::optional<std::uint32_t> target;
        if (auto* o = std::get_if<op::If>(&operation)) target = o->target;
        if (auto* o = std::get_if<op::Goto>(&operation)) target = o->target;
        if (auto* o = std::get_if<op::End>(&operation)) target = o->target;
        if (auto* o = std::get_if<op::Gosub>(&operation)) target = o->target;
        if (auto* o = std::get_if<op::ScriptRv>(&operation)) target = o->target;
        if (target) s.target = index_of(*target);

        if (std::holds_alternative<op::Goto>(operation)) {
            s.fast = plan::Fast::Goto;
        } else if (auto* a = std::get_if<op::Assign>(&operation)) {
            bool ok = fast_local(a->destination, locals) && fast_operand(a->formula.first, locals, s.first);
            std::size_t begin = terms_.size();
            for (const auto& [code, value] : a->formula.rest) {
                plan::Term term{code, {}};
                ok = ok && code >= 1 && code <= 9 && fast_operand(value, locals, term.operand);
                if (ok) terms_.push_back(term);
            }
            if (ok) {
                s.fast = plan::Fast::Assign;
                s.local = static_cast<std::uint8_t>(a->destination.index);
                s.begin = static_cast<std::uint32_t>(begin);
                s.end = static_cast<std::uint32_t>(terms_.size());
            } else {
                terms_.resize(begin);
            }
        } else if (auto* i = std::get_if<op::Increment>(&operation)) {
            if (fast_local(i->destination, locals)) {
                s.fast = plan::Fast::Increment;
                s.local = static_cast<std::uint8_t>(i->destination.index);
                s.delta = i->delta;
            }
        } else if (auto* f = std::get_if<op::If>(&operation)) {
            std::size_t begin = tests_.size();
            bool ok = !f->conditions.empty();
            for (std::size_t k = 0; ok && k < f->conditions.size(); ++k) {
                const Condition& c = f->conditions[k];
                bool last = k + 1 == f->conditions.size();
                plan::Test test{{}, c.comparison, {}, c.conjunction};
                ok = c.comparison <= 5 && (last ? c.conjunction == 0 : c.conjunction == 1 || c.conjunction == 2) &&
                     fast_operand(c.lhs, locals, test.lhs) && fast_operand(c.rhs, locals, test.rhs);
                if (ok) tests_.push_back(test);
            }
            if (ok && s.target != plan::kAbsent) {
                s.fast = plan::Fast::If;
                s.begin = static_cast<std::uint32_t>(begin);
                s.end = static_cast<std::uint32_t>(tests_.size());
            } else {
                tests_.resize(begin);
            }
        }
    }
}

std::uint32_t ExecutableProgram::index_of(std::uint32_t number) const {
    auto it = std::lower_bound(steps_.begin(), steps_.end(), number,
                               [](const plan::Step& s, std::uint32_t n) { return s.number < n; });
    if (it == steps_.end() || it->number != number) return plan::kAbsent;
    return static_cast<std::uint32_t>(it - steps_.begin());
}

SharedProgram share_program(Program program) { return std::make_shared<const ExecutableProgram>(std::move(program)); }

}  // namespace kelva_vrel
