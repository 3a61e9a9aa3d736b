#pragma once
// Context messages for two file reads whose failures are passed on: the cheat loader's read of
// SYSTEM.INI and a saved session's audio sources. Only the failure path builds anything.
#include <filesystem>
#include <string_view>
#include <utility>

#include "base/error.hpp"

namespace kelva::read_context {

// "reading {path}" over the read's own error.
template <class T>
kelva_base::Result<T> system_ini(kelva_base::Result<T> read, const std::filesystem::path& path) {
    if (read.ok()) return read;
    return std::move(read).error().context("reading " + path.string());
}

// "session audio {name}" over the read's own error, the name as the session lists it.
template <class T>
kelva_base::Result<T> session_audio(kelva_base::Result<T> read, std::string_view name) {
    if (read.ok()) return read;
    return std::move(read).error().context("session audio " + std::string(name));
}

}  // namespace kelva::read_context
