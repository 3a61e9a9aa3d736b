#pragma once
// Lookups that a session operation needs to succeed: the value found, or the
// session's error with a fixed message or one built from a template.
//
//     KELVA_TRY_ASSIGN(auto* storage, absent::require(images, [] { return absent::asset_storage("HUD image"); }));
//     KELVA_TRY_ASSIGN(auto clip, absent::require(find_clip(label), "value absent"));
//
// A message given as a callable is built only when the value is missing.
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "engine/ecs/entity.hpp"

namespace kelva_session::absent {

namespace detail {
template <class Message>
std::string text_of(Message&& message) {
    if constexpr (std::invocable<Message>) return std::string(std::forward<Message>(message)());
    else return std::string(std::forward<Message>(message));
}
}  // namespace detail

template <class T, class Message>
kelva_base::Result<T> require(std::optional<T> found, Message&& message) {
    if (found) return std::move(*found);
    return kelva_base::Error(detail::text_of(std::forward<Message>(message)));
}

template <class T, class Message>
kelva_base::Result<T*> require(T* found, Message&& message) {
    if (found) return found;
    return kelva_base::Error(detail::text_of(std::forward<Message>(message)));
}

// "session load {kind}: asset storage absent"
std::string asset_storage(std::string_view kind);
// "session load sample {name}: installed source absent"
std::string sample_source(std::string_view sample);
// "session load dialogue [1, 2, 3, 4]: installed source absent"
std::string dialogue_source(const std::array<std::uint8_t, 4>& label);
// "session CD player {entity}: transport absent" and its two siblings.
std::string cd_transport(kelva_engine::Entity player);
std::string cd_transport_asset(kelva_engine::Entity player);
std::string cd_playback_settings(kelva_engine::Entity player);

}  // namespace kelva_session::absent
