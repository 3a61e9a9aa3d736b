#include "formats/import/error.hpp"

namespace olvex {

std::string JsonError::display() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

OlvexError OlvexError::io(std::error_code code, std::string message) {
    if (message.empty()) message = code.message();
    return OlvexError(IoError{code, std::move(message)});
}
OlvexError OlvexError::parse(std::string message) { return OlvexError(Parse{std::move(message)}); }
OlvexError OlvexError::serialize(JsonError error) { return OlvexError(std::move(error)); }
OlvexError OlvexError::gltf(std::string message) { return OlvexError(GltfError{std::move(message)}); }
OlvexError OlvexError::conversion(std::string message) { return OlvexError(Conversion{std::move(message)}); }
OlvexError OlvexError::file(std::string path, std::string message) {
    return OlvexError(FileError{std::move(path), std::move(message)});
}

std::string OlvexError::path() const {
    if (kind() == Kind::File) return std::get<FileError>(payload_).path;
    return {};
}

std::string OlvexError::message() const {
    switch (kind()) {
        case Kind::Io: return std::get<IoError>(payload_).message;
        case Kind::Parse: return std::get<Parse>(payload_).message;
        case Kind::Serialize: return std::get<JsonError>(payload_).display();
        case Kind::Gltf: return std::get<GltfError>(payload_).message;
        case Kind::Conversion: return std::get<Conversion>(payload_).message;
        case Kind::File: return std::get<FileError>(payload_).message;
    }
    return {};
}

std::string OlvexError::display() const {
    switch (kind()) {
        case Kind::Io: return "I/O error: " + message();
        case Kind::Parse: return "Parse error: " + message();
        case Kind::Serialize: return "JSON serialization error: " + message();
        case Kind::Gltf: return "GLTF error: " + message();
        case Kind::Conversion: return "Conversion error: " + message();
        case Kind::File: return "File operation error on '" + path() + "': " + message();
    }
    return {};
}

std::string OlvexError::diagnostic() const {
    static constexpr const char* names[] = {"Io", "Parse", "Serialize", "Gltf", "Conversion", "File"};
    if (kind() == Kind::File) return "File { path: " + path() + ", message: " + message() + " }";
    return std::string(names[static_cast<int>(kind())]) + "(" + message() + ")";
}

std::optional<std::string> OlvexError::cause() const {
    switch (kind()) {
        case Kind::Io:
        case Kind::Serialize:
        case Kind::Gltf: return message();
        case Kind::Parse:
        case Kind::Conversion:
        case Kind::File: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace olvex
