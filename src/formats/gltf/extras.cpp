#include "formats/gltf/extras.hpp"

#include "formats/gltf/extras_json.hpp"

namespace olvex::gltf::extras {

using kelva_base::json::read_document;

kelva_base::json::Result<geometry::PrimitiveExtras> read_primitive_extras(std::string_view text) {
    return read_document<geometry::PrimitiveExtras>(text);
}
kelva_base::json::Result<texture_animation::MaterialExtras> read_material_extras(std::string_view text) {
    return read_document<texture_animation::MaterialExtras>(text);
}
kelva_base::json::Result<admission::Extras> read_admission_extras(std::string_view text) {
    return read_document<admission::Extras>(text);
}
kelva_base::json::Result<flat::Extras> read_flat_extras(std::string_view text) { return read_document<flat::Extras>(text); }
kelva_base::json::Result<lighting::Extras> read_lighting_extras(std::string_view text) {
    return read_document<lighting::Extras>(text);
}
kelva_base::json::Result<lighting::Geometry> read_geometry_extras(std::string_view text) {
    return read_document<lighting::Geometry>(text);
}
kelva_base::json::Result<texture::Extras> read_texture_extras(std::string_view text) {
    return read_document<texture::Extras>(text);
}
kelva_base::json::Result<texcoords::Extras> read_texcoord_extras(std::string_view text) {
    return read_document<texcoords::Extras>(text);
}

}  // namespace olvex::gltf::extras
