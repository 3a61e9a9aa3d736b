// The scene document as glTF JSON and the binary container around it.
#include <algorithm>
#include <cstring>

#include "base/json.hpp"
#include "formats/gltf/builder.hpp"

namespace olvex::gltf::builder {

namespace {

using kelva_base::json::Writer;

void write_floats(Writer& w, std::span<const float> values) {
    w.begin_array();
    for (float v : values) w.f32(v);
    w.end_array();
}

void write_node(Writer& w, const Node& n) {
    w.begin_object();
    w.key("name");
    w.string(n.name);
    if (n.mesh) {
        w.key("mesh");
        w.u64(*n.mesh);
    }
    if (n.matrix) {
        w.key("matrix");
        write_floats(w, *n.matrix);
    }
    if (n.translation) {
        w.key("translation");
        write_floats(w, *n.translation);
    }
    if (!n.children.empty()) {
        w.key("children");
        w.begin_array();
        for (std::uint32_t c : n.children) w.u64(c);
        w.end_array();
    }
    if (n.light) {
        w.key("extensions");
        w.begin_object();
        w.key("KHR_lights_punctual");
        w.begin_object();
        w.key("light");
        w.u64(*n.light);
        w.end_object();
        w.end_object();
    }
    if (!n.extras.empty()) {
        w.key("extras");
        w.raw_value(n.extras);
    }
    w.end_object();
}

void write_material(Writer& w, const Material& m) {
    w.begin_object();
    if (m.name) {
        w.key("name");
        w.string(*m.name);
    }
    w.key("pbrMetallicRoughness");
    w.begin_object();
    w.key("baseColorFactor");
    write_floats(w, m.base_color);
    if (m.texture) {
        w.key("baseColorTexture");
        w.begin_object();
        w.key("index");
        w.u64(*m.texture);
        w.key("texCoord");
        w.u64(0);
        w.end_object();
    }
    w.key("metallicFactor");
    w.f32(0.0f);
    w.key("roughnessFactor");
    w.f32(1.0f);
    w.end_object();
    w.key("alphaMode");
    w.string(m.masked ? "MASK" : "OPAQUE");
    if (m.masked) {
        w.key("alphaCutoff");
        w.f32(0.5f);
    }
    w.key("doubleSided");
    w.boolean(m.masked);
    if (!m.extras.empty()) {
        w.key("extras");
        w.raw_value(m.extras);
    }
    w.end_object();
}

template <class T, class F>
void write_list(Writer& w, const char* key, const std::vector<T>& list, F each) {
    if (list.empty()) return;
    w.key(key);
    w.begin_array();
    for (const T& item : list) each(item);
    w.end_array();
}

}  // namespace

std::string document_json(const SceneDocument& doc) {
    Writer w;
    w.begin_object();
    w.key("asset");
    w.begin_object();
    w.key("version");
    w.string("2.0");
    w.key("generator");
    w.string(kGenerator);
    w.end_object();
    if (!doc.lights.empty()) {
        w.key("extensionsUsed");
        w.begin_array();
        w.string("KHR_lights_punctual");
        w.end_array();
        w.key("extensions");
        w.begin_object();
        w.key("KHR_lights_punctual");
        w.begin_object();
        w.key("lights");
        w.begin_array();
        for (const PointLight& l : doc.lights) {
            w.begin_object();
            w.key("name");
            w.string(l.name);
            w.key("type");
            w.string("point");
            w.key("color");
            write_floats(w, l.color);
            w.key("intensity");
            w.f32(1.0f);
            w.key("range");
            w.f32(l.range);
            w.end_object();
        }
        w.end_array();
        w.end_object();
        w.end_object();
    }
    w.key("scene");
    w.u64(0);
    w.key("scenes");
    w.begin_array();
    w.begin_object();
    w.key("nodes");
    w.begin_array();
    w.u64(doc.root);
    w.end_array();
    w.end_object();
    w.end_array();
    write_list(w, "nodes", doc.nodes, [&](const Node& n) { write_node(w, n); });
    write_list(w, "meshes", doc.meshes, [&](const Mesh& m) {
        w.begin_object();
        w.key("primitives");
        w.begin_array();
        for (const Primitive& p : m.primitives) {
            w.begin_object();
            w.key("attributes");
            w.begin_object();
            w.key("POSITION");
            w.u64(p.position);
            w.key("NORMAL");
            w.u64(p.normal);
            w.key("TEXCOORD_0");
            w.u64(p.texcoord);
            w.end_object();
            w.key("indices");
            w.u64(p.indices);
            w.key("material");
            w.u64(p.material);
            w.key("mode");
            w.u64(4);
            if (!p.extras.empty()) {
                w.key("extras");
                w.raw_value(p.extras);
            }
            w.end_object();
        }
        w.end_array();
        w.end_object();
    });
    write_list(w, "accessors", doc.accessors, [&](const Accessor& a) {
        w.begin_object();
        w.key("bufferView");
        w.u64(a.buffer_view);
        w.key("byteOffset");
        w.u64(0);
        w.key("componentType");
        w.u64(a.component_type);
        w.key("count");
        w.u64(a.count);
        w.key("type");
        w.string(a.type);
        if (a.min) {
            w.key("min");
            write_floats(w, *a.min);
        }
        if (a.max) {
            w.key("max");
            write_floats(w, *a.max);
        }
        w.end_object();
    });
    write_list(w, "bufferViews", doc.buffer_views, [&](const BufferView& v) {
        w.begin_object();
        w.key("buffer");
        w.u64(0);
        w.key("byteOffset");
        w.u64(v.offset);
        w.key("byteLength");
        w.u64(v.length);
        if (v.target) {
            w.key("target");
            w.u64(*v.target);
        }
        w.end_object();
    });
    if (!doc.buffer.empty()) {
        w.key("buffers");
        w.begin_array();
        w.begin_object();
        w.key("byteLength");
        w.u64(doc.buffer.size());
        w.end_object();
        w.end_array();
    }
    write_list(w, "materials", doc.materials, [&](const Material& m) { write_material(w, m); });
    write_list(w, "textures", doc.textures, [&](const Texture& t) {
        w.begin_object();
        w.key("sampler");
        w.u64(t.sampler);
        w.key("source");
        w.u64(t.source);
        w.end_object();
    });
    write_list(w, "images", doc.images, [&](const Image& i) {
        w.begin_object();
        w.key("bufferView");
        w.u64(i.buffer_view);
        w.key("mimeType");
        w.string("image/png");
        w.end_object();
    });
    write_list(w, "samplers", doc.samplers, [&](const Sampler& s) {
        w.begin_object();
        w.key("magFilter");
        w.u64(9728);
        w.key("minFilter");
        w.u64(9728);
        w.key("wrapS");
        w.u64(s.wrap);
        w.key("wrapT");
        w.u64(s.wrap);
        w.end_object();
    });
    w.end_object();
    return w.take();
}

namespace {

void put_u32(std::uint8_t* at, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) at[b] = std::uint8_t(v >> (8 * b));
}

// Sizes of the container around a JSON chunk and an optional binary chunk.
struct GlbLayout {
    std::uint64_t json_padded = 0;
    std::uint64_t bin_padded = 0;
    std::uint64_t head = 0;  // bytes before the binary chunk's data
    std::uint64_t total = 0;
};

OlvexResult<GlbLayout> glb_layout(std::size_t json_size, std::size_t bin_size) {
    GlbLayout l;
    l.json_padded = (json_size + 3) & ~std::uint64_t(3);
    l.bin_padded = (bin_size + 3) & ~std::uint64_t(3);
    l.head = 12 + 8 + l.json_padded + (bin_size ? 8 : 0);
    l.total = l.head + l.bin_padded;
    if (l.total > 0xFFFFFFFFull)
        return OlvexError::gltf("binary glTF of " + std::to_string(l.total) +
                                " bytes exceeds the container's 32-bit length");
    return l;
}

// Writes everything before the binary chunk's data; `p` holds l.head bytes.
void write_glb_head(std::uint8_t* p, const std::string& json, const GlbLayout& l) {
    put_u32(p, 0x46546C67);
    put_u32(p + 4, 2);
    put_u32(p + 8, static_cast<std::uint32_t>(l.total));
    put_u32(p + 12, static_cast<std::uint32_t>(l.json_padded));
    put_u32(p + 16, 0x4E4F534A);
    std::copy(json.begin(), json.end(), p + 20);
    std::fill(p + 20 + json.size(), p + 20 + l.json_padded, std::uint8_t{0x20});
    if (l.head > 20 + l.json_padded) {
        put_u32(p + 20 + l.json_padded, static_cast<std::uint32_t>(l.bin_padded));
        put_u32(p + 24 + l.json_padded, 0x004E4942);
    }
}

}  // namespace

OlvexResult<std::vector<std::uint8_t>> write_glb(SceneDocument&& doc) {
    if (doc.buffer.empty()) return write_glb(static_cast<const SceneDocument&>(doc));
    const std::string json = document_json(doc);
    KELVA_TRY_ASSIGN(const GlbLayout l, glb_layout(json.size(), doc.buffer.size()));
    std::vector<std::uint8_t> out = std::move(doc.buffer);
    out.resize(l.bin_padded, 0x00);
    // Shifting the binary chunk up inside memory already written is cheaper than
    // copying it into a fresh allocation.
    out.insert(out.begin(), l.head, 0x20);
    write_glb_head(out.data(), json, l);
    return out;
}

OlvexResult<std::vector<std::uint8_t>> write_glb(const SceneDocument& doc) {
    const std::string json = document_json(doc);
    KELVA_TRY_ASSIGN(const GlbLayout l, glb_layout(json.size(), doc.buffer.size()));
    std::vector<std::uint8_t> out(l.total, 0x00);
    write_glb_head(out.data(), json, l);
    std::copy(doc.buffer.begin(), doc.buffer.end(), out.begin() + static_cast<std::ptrdiff_t>(l.head));
    return out;
}

}  // namespace olvex::gltf::builder
