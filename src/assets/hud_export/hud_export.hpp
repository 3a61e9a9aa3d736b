#pragma once
// The HUD export: the cache folder "hud" with the HUD document, the examine
// models, one PNG per frame of the ten picture sheets and "source.txt". Every
// input is read and checked first; an unchanged fingerprint with both
// documents present ends the export without writing anything.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "assets/hud_export/inventory.hpp"
#include "assets/source/cache_output.hpp"
#include "assets/source/fingerprint.hpp"
#include "assets/source/original_source.hpp"
#include "base/error.hpp"
#include "formats/import/gxa.hpp"

namespace kelva_assets::hud_export {

inline constexpr std::uint32_t kHudFormat = 17;
inline constexpr std::string_view kOverlayDocument = "hud/overlay.hud";
inline constexpr std::string_view kExamineDocument = "hud/examine.models";
inline constexpr std::string_view kHudFingerprint = "hud/source.txt";

// What the fingerprint covers, in hashing order: the sixteen files by their
// bytes, then where the dialogue file lies and its index digest (the
// location alone would keep stale labels when the file is replaced in place).
struct HudInputs {
    std::uint32_t format = kHudFormat;
    std::array<source::ByteBuffer, 16> files;
    std::string dialogue_location;
    std::string dialogue_digest;

    void feed(source::InputFingerprint& f) const;
};

// The install path resolved through the index and read; failures carry "hud: {path}".
kelva_base::Result<source::ByteBuffer> read_hud_file(const source::OriginalSource& source, std::string_view path);

// SYSTEM.INI lookups over the export's own INI text map (keys in lower case).
kelva_base::Result<std::string> system_string(const IniText& ini, std::string_view section, std::string_view key);
kelva_base::Result<std::int64_t> system_integer(const IniText& ini, std::string_view section, std::string_view key);
// [system] "{prefix}_xco{suffix}" and "{prefix}_yco{suffix}".
kelva_base::Result<std::array<std::int32_t, 2>> system_point(const IniText& ini, std::string_view prefix,
                                                             std::string_view suffix);

// A sheet of exactly `count` frames, all of the first frame's size.
kelva_base::Result<std::vector<olvex::import::gxa::GxaFrame>> load_frames(kelva_base::Bytes bytes,
                                                                          std::string_view path, std::size_t count);

// The text of the first catalogue label of four bytes equal to `label` once
// A-Z are folded to lower case.
kelva_base::Result<std::string> dialogue_text(const std::map<std::string, std::string>& catalogue,
                                              std::string_view dialogue_file, std::string_view label);

// "hud/{file_name}" as PNG from the first width x height x 4 bytes.
kelva_base::Status write_frame_png(source::ExportOutput& output, std::string_view file_name, std::uint32_t width,
                                   std::uint32_t height, kelva_base::Bytes pixels);

kelva_base::Status export_hud(const source::OriginalSource& source, source::ExportOutput& output);

}  // namespace kelva_assets::hud_export

namespace kelva_assets {

// Indexes the install once, runs the logbook export and, only when it
// succeeded, the HUD export, both into the cache folder; the first error is
// returned.
kelva_base::Status export_hud_and_logbook(const std::filesystem::path& install_root,
                                          const std::filesystem::path& cache_root);

}  // namespace kelva_assets
