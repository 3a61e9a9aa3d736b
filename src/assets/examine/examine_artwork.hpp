#pragma once
// The item examine screen's models and palette textures ("hud/examine.models").
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/menu/book_records.hpp"
#include "base/error.hpp"
#include "base/json_record.hpp"

namespace kelva_assets::examine {

using ExamineCorner = menu::MenuCorner;

struct ExamineFace {
    std::vector<ExamineCorner> corners;
    std::optional<kelva_base::json::Usize> texture;
    std::optional<std::uint8_t> solid;
    std::vector<std::array<float, 3>> normals;
    std::uint8_t brightness = 0;
    bool operator==(const ExamineFace&) const = default;
};

struct ExamineModel {
    float radius = 0.0f;
    std::vector<std::array<float, 3>> vertices;
    std::vector<ExamineFace> faces;
    bool operator==(const ExamineModel&) const = default;
};

// Pixels are palette indices; the document carries them as one base64 text.
struct TextureIndices {
    std::vector<std::uint8_t> bytes;
    bool operator==(const TextureIndices&) const = default;
};

struct ExamineTexture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    TextureIndices indices;
    bool operator==(const ExamineTexture&) const = default;
};

struct ExamineArtwork {
    std::map<std::string, ExamineModel> models;
    std::vector<ExamineTexture> textures;

    // Faces first (model by model in name order), then textures.
    kelva_base::Status validate() const;
    bool operator==(const ExamineArtwork&) const = default;
};

// Standard alphabet without padding; nullopt for any other text.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace kelva_assets::examine

namespace kelva_base::json {

template <>
struct Codec<kelva_assets::examine::TextureIndices> {
    template <class Src>
    static bool read(Src& s, kelva_assets::examine::TextureIndices& out) {
        Kind k = Kind::Other;
        if (!s.peek_kind(k)) return false;
        if (k != Kind::String) return s.invalid_type("a base64 string");
        std::string_view text;
        if (!s.read_string(text)) return false;
        auto bytes = kelva_assets::examine::decode_base64(text);
        if (!bytes) return s.fail("invalid base64 texture indices");
        out.bytes = std::move(*bytes);
        return true;
    }
    static void write(Writer& w, const kelva_assets::examine::TextureIndices& v) { w.base64(v.bytes); }
    static Value to_value(const kelva_assets::examine::TextureIndices& v) {
        std::string text;
        append_base64(text, v.bytes);
        return Value(std::move(text));
    }
};

template <>
struct Record<kelva_assets::examine::ExamineFace> {
    using T = kelva_assets::examine::ExamineFace;
    static constexpr std::string_view name = "ExamineFace";
    static constexpr auto fields =
        std::make_tuple(field("corners", &T::corners), field("texture", &T::texture), field("solid", &T::solid),
                        field("normals", &T::normals), field("brightness", &T::brightness));
};

template <>
struct Record<kelva_assets::examine::ExamineModel> {
    using T = kelva_assets::examine::ExamineModel;
    static constexpr std::string_view name = "ExamineModel";
    static constexpr auto fields =
        std::make_tuple(field("radius", &T::radius), field("vertices", &T::vertices), field("faces", &T::faces));
};

template <>
struct Record<kelva_assets::examine::ExamineTexture> {
    using T = kelva_assets::examine::ExamineTexture;
    static constexpr std::string_view name = "ExamineTexture";
    static constexpr auto fields =
        std::make_tuple(field("width", &T::width), field("height", &T::height), field("indices", &T::indices));
};

template <>
struct Record<kelva_assets::examine::ExamineArtwork> {
    using T = kelva_assets::examine::ExamineArtwork;
    static constexpr std::string_view name = "ExamineArtwork";
    static constexpr auto fields = std::make_tuple(field("models", &T::models), field("textures", &T::textures));
};

}  // namespace kelva_base::json
