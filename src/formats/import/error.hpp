#pragma once
// The one error type of the format package: every reader and writer of the
// game's files returns its result or an OlvexError.
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "base/error.hpp"

namespace olvex {

class OlvexError {
public:
    enum class Kind : std::uint8_t { Io, Parse, Serialize, Gltf, Conversion, File };

    static OlvexError io(std::error_code code, std::string message = {});
    static OlvexError parse(std::string message);
    // A JSON reading or writing failure, as its to_error() gives it (text and position kept).
    static OlvexError serialize(kelva_base::Error error);
    static OlvexError gltf(std::string message);
    static OlvexError conversion(std::string message);
    // A failed operation on a named file: "File operation error on '{path}': {message}".
    // The path is its text (path.string()); kept as text so that this header
    // stays light.
    static OlvexError file(std::string path, std::string message);

    Kind kind() const { return static_cast<Kind>(payload_.index()); }
    // The text users and logs see, e.g. "Parse error: bad header".
    std::string display() const;
    // "Parse(bad header)": for diagnosis rather than display.
    std::string diagnostic() const;
    // The wrapped error's text for Io, Serialize and Gltf; none for Parse and Conversion.
    std::optional<std::string> cause() const;
    // The message text of Parse, Conversion and File, or the cause's text otherwise.
    std::string message() const;
    // The path text of a File error; empty for the other kinds.
    std::string path() const;

    // The display text as message, the kind's name, the wrapped error as the cause (and
    // its position, for Serialize).
    kelva_base::Error to_error() const;

    bool operator==(const OlvexError& other) const { return display() == other.display() && kind() == other.kind(); }

private:
    struct IoError {
        std::error_code code;
        std::string message;
    };
    struct Parse { std::string message; };
    struct Conversion { std::string message; };
    struct GltfError { std::string message; };
    struct FileError {
        std::string path;
        std::string message;
    };
    using Payload = std::variant<IoError, Parse, kelva_base::Error, GltfError, Conversion, FileError>;
    explicit OlvexError(Payload payload) : payload_(std::move(payload)) {}
    Payload payload_;
};

// A reader's value or its OlvexError.
template <class T>
using OlvexResult = kelva_base::BasicResult<T, OlvexError>;

}  // namespace olvex
