#pragma once
// Errors are values: a message plus the chain of causes that led to it.
#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kelva_base {

// Where in a text a failure was found; both 1-based.
struct Position {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    bool operator==(const Position&) const = default;
};

class Error {
public:
    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}
    // The one conversion point of the richer error types (JSON reading, the game-file readers):
    // their display text as the message, their kind's name, the place in the text, and the
    // errors they wrap as causes.
    Error(std::string message, std::string kind, std::optional<Position> position,
          std::vector<std::string> causes = {})
        : message_(std::move(message)), kind_(std::move(kind)), position_(position), causes_(std::move(causes)) {}

    // Wraps this error under a new, outer message; the old message becomes the first cause.
    // Kind and position stay: they describe the failure the chain started from.
    [[nodiscard]] Error context(std::string outer) const&;
    [[nodiscard]] Error context(std::string outer) &&;

    const std::string& message() const { return message_; }
    const std::vector<std::string>& causes() const { return causes_; }
    // The name of the failure's kind ("Parse", "Io"...); empty when it has none.
    const std::string& kind() const { return kind_; }
    const std::optional<Position>& position() const { return position_; }

    // "message: cause: cause" — the form used wherever an error is logged with its causes.
    std::string chained() const;

    bool operator==(const Error&) const = default;

private:
    std::string message_;
    std::string kind_;
    std::optional<Position> position_;
    std::vector<std::string> causes_;
};

// A value or an error. Small on purpose: std::expected is C++23. The error type
// is a parameter so that layers with richer errors (positions, kinds) share it.
template <class T, class E = Error>
class [[nodiscard]] BasicResult {
public:
    BasicResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    BasicResult(E error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(v_); }
    const T& value() const& { assert(ok()); return std::get<0>(v_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const& { assert(!ok()); return std::get<1>(v_); }
    E&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

    T value_or(T fallback) const& { return ok() ? std::get<0>(v_) : std::move(fallback); }

private:
    std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] BasicResult<void, E> {
public:
    BasicResult() = default;
    BasicResult(E error) : error_(std::move(error)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const E& error() const& { assert(!ok_); return error_; }
    E&& error() && { assert(!ok_); return std::move(error_); }

private:
    E error_{};
    bool ok_ = true;
};

template <class T>
using Result = BasicResult<T, Error>;

using Status = Result<void>;

}  // namespace kelva_base

// Propagates the error of a Result expression out of the enclosing function.
#define KELVA_TRY(expr)                                  \
    do {                                                 \
        auto&& kelva_try_result_ = (expr);               \
        if (!kelva_try_result_.ok())                     \
            return std::move(kelva_try_result_).error(); \
    } while (0)

// Binds the value of a Result expression to `decl`, or returns its error.
#define KELVA_TRY_ASSIGN(decl, expr) KELVA_TRY_ASSIGN_IMPL(decl, expr, KELVA_TRY_CONCAT(kelva_r_, __LINE__))
#define KELVA_TRY_CONCAT_INNER(a, b) a##b
#define KELVA_TRY_CONCAT(a, b) KELVA_TRY_CONCAT_INNER(a, b)
#define KELVA_TRY_ASSIGN_IMPL(decl, expr, tmp) \
    auto tmp = (expr);                          \
    if (!tmp.ok()) return std::move(tmp).error(); \
    decl = std::move(tmp).value()
