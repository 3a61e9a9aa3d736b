#pragma once
// The Smacker decoder's error value: a kind and, for some kinds, a fixed text.
// It carries no cause: an I/O failure's text is already part of its own.
#include <cstdint>
#include <string>

#include "base/error.hpp"

namespace smk {

class Error {
public:
    enum class Kind : std::uint8_t { Io, InvalidSignature, BitstreamExhausted, TreeBuildFailed, InvalidData };

    Error() = default;  // results need an empty value; never returned as such

    static Error io(std::string message) { return Error(Kind::Io, std::move(message)); }
    static Error invalid_signature() { return Error(Kind::InvalidSignature, {}); }
    static Error exhausted() { return Error(Kind::BitstreamExhausted, {}); }
    static Error tree(std::string message) { return Error(Kind::TreeBuildFailed, std::move(message)); }
    static Error invalid(std::string message) { return Error(Kind::InvalidData, std::move(message)); }

    Kind kind() const { return kind_; }
    // The payload text (empty for the kinds without one).
    const std::string& message() const { return message_; }
    // "invalid data: palette incomplete"
    std::string display() const;
    // "InvalidData(palette incomplete)", "BitstreamExhausted"
    std::string diagnostic() const;
    // For layers that speak the program's error type: the display text and the kind's name;
    // no causes are attached.
    kelva_base::Error to_error() const;

    bool operator==(const Error&) const = default;

private:
    Error(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    Kind kind_ = Kind::InvalidData;
    std::string message_;
};

template <class T>
using Result = kelva_base::BasicResult<T, Error>;
using Status = Result<void>;

}  // namespace smk
