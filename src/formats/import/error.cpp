#include "formats/import/error.hpp"

namespace olvex {

OlvexError OlvexError::io(std::error_code code, std::string message) {
    if (message.empty()) message = code.message();
    return OlvexError(IoError{code, std::move(message)});
}
OlvexError OlvexError::parse(std::string message) { return OlvexError(Parse{std::move(message)}); }
OlvexError OlvexError::serialize(kelva_base::Error error) { return OlvexError(std::move(error)); }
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
        case Kind::Serialize: return std::get<kelva_base::Error>(payload_).message();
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

namespace {
constexpr const char* kKindNames[] = {"Io", "Parse", "Serialize", "Gltf", "Conversion", "File"};
}

std::string OlvexError::diagnostic() const {
    if (kind() == Kind::File) return "File { path: " + path() + ", message: " + message() + " }";
    return std::string(kKindNames[static_cast<int>(kind())]) + "(" + message() + ")";
}

kelva_base::Error OlvexError::to_error() const {
    std::vector<std::string> causes;
    std::optional<kelva_base::Position> position;
    if (const auto* json = std::get_if<kelva_base::Error>(&payload_)) {
        position = json->position();
        causes.push_back(json->message());
        causes.insert(causes.end(), json->causes().begin(), json->causes().end());
    } else if (auto wrapped = cause()) {
        causes.push_back(std::move(*wrapped));
    }
    return kelva_base::Error(display(), kKindNames[static_cast<int>(kind())], position, std::move(causes));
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
