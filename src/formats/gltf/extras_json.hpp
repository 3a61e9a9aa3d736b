#pragma once
// The JSON form of the scene extras records. Several records share a name in
// messages ("struct Extras", "struct Description"), as the document names them.
#include <tuple>

#include "base/json_record.hpp"
#include "formats/gltf/extras.hpp"

namespace kelva_base::json {

#define KELVA_EXTRAS_RECORD(Type, Name, ...)                                 \
    template <>                                                              \
    struct Record<olvex::gltf::extras::Type> {                               \
        using T = olvex::gltf::extras::Type;                                 \
        static constexpr std::string_view name = Name;                       \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__);         \
    };

KELVA_EXTRAS_RECORD(geometry::MeshFrameBinding, "MeshFrameBinding", field("version", &T::version),
                    field("source_vertices", &T::source_vertices))
KELVA_EXTRAS_RECORD(geometry::PrimitiveExtras, "PrimitiveExtras", field("olvex_geometry", &T::olvex_geometry))
KELVA_EXTRAS_RECORD(texture_animation::Description, "Description", field("version", &T::version),
                    field("image_name", &T::image_name), field("delay_ms", &T::delay_ms), field("textures", &T::textures))
KELVA_EXTRAS_RECORD(texture_animation::MaterialExtras, "MaterialExtras",
                    field("olvex_texture_animation", &T::olvex_texture_animation))
KELVA_EXTRAS_RECORD(admission::Polygon, "Polygon", field("vertices", &T::vertices), field("normal", &T::normal))
KELVA_EXTRAS_RECORD(admission::Model, "Model", field("version", &T::version), field("radius_fixed", &T::radius_fixed),
                    field("polygons", &T::polygons))
KELVA_EXTRAS_RECORD(admission::Extras, "Extras", field("olvex_admission", &T::olvex_admission))
KELVA_EXTRAS_RECORD(flat::Description, "Description", field("version", &T::version), field("dimensions", &T::dimensions),
                    field("texture_scale", &T::texture_scale), field("flags", &T::flags), field("alpha", &T::alpha))
KELVA_EXTRAS_RECORD(flat::Extras, "Extras", field("olvex_flat", &T::olvex_flat))
KELVA_EXTRAS_RECORD(lighting::Inputs, "Inputs", field("version", &T::version), field("vertices", &T::vertices),
                    field("radius_fixed", &T::radius_fixed), field("solid_rgb", &T::solid_rgb))
KELVA_EXTRAS_RECORD(lighting::PaletteIndex, "PaletteIndex", field("version", &T::version), field("index", &T::index))
KELVA_EXTRAS_RECORD(lighting::Extras, "Extras", field("olvex_lighting", &T::olvex_lighting),
                    field("olvex_solid_palette", &T::olvex_solid_palette))
KELVA_EXTRAS_RECORD(lighting::Lighting, "Lighting", field("solid_rgb", &T::solid_rgb))
KELVA_EXTRAS_RECORD(lighting::Geometry, "Geometry", field("olvex_lighting", &T::olvex_lighting))
KELVA_EXTRAS_RECORD(texture::Texture, "Texture", field("version", &T::version), field("chroma_key_rgb", &T::chroma_key_rgb))
KELVA_EXTRAS_RECORD(texture::Extras, "Extras", field("olvex_texture", &T::olvex_texture))
KELVA_EXTRAS_RECORD(texcoords::Coordinates, "Coordinates", field("version", &T::version), field("pixels", &T::pixels))
KELVA_EXTRAS_RECORD(texcoords::Extras, "Extras", field("olvex_texcoords", &T::olvex_texcoords))

#undef KELVA_EXTRAS_RECORD

}  // namespace kelva_base::json
