#include "session/absent.hpp"

namespace kelva_session::absent {

std::string asset_storage(std::string_view kind) {
    return "session load " + std::string(kind) + ": asset storage absent";
}

std::string sample_source(std::string_view sample) {
    return "session load sample " + std::string(sample) + ": installed source absent";
}

std::string dialogue_source(const std::array<std::uint8_t, 4>& label) {
    std::string s = "session load dialogue [";
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (i) s += ", ";
        s += std::to_string(label[i]);
    }
    return s + "]: installed source absent";
}

std::string cd_transport(kelva_engine::Entity player) {
    return "session CD player " + player.to_string() + ": transport absent";
}

std::string cd_transport_asset(kelva_engine::Entity player) {
    return "session CD player " + player.to_string() + ": transport asset absent";
}

std::string cd_playback_settings(kelva_engine::Entity player) {
    return "session CD player " + player.to_string() + ": playback settings absent";
}

}  // namespace kelva_session::absent
