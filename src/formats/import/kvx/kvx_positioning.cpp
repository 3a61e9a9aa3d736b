#include "formats/import/kvx/kvx_positioning.hpp"

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/bytes.hpp"
#include "base/files.hpp"
#include "formats/import/ini_text.hpp"
#include "formats/import/install_paths.hpp"
#include "formats/import/kvx/kvx_metadata.hpp"

namespace olvex::import::kvx::positioning {

namespace {

using model3d::Model3d;
using original_registry::OriginalFileKind;

void emit(KvxLog* log, KvxLogLine::Level level, std::string message) {
    if (log) log->push_back({level, std::string(kTarget), std::move(message)});
}
void info(KvxLog* log, std::string message) { emit(log, KvxLogLine::Level::Info, std::move(message)); }
void warn(KvxLog* log, std::string message) { emit(log, KvxLogLine::Level::Warn, std::move(message)); }

using ini_text::ascii_upper;

std::string_view trim_nuls(std::string_view text) {
    while (!text.empty() && text.front() == '\0') text.remove_prefix(1);
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    return text;
}

std::array<float, 3> position_of(std::int64_t x, std::int64_t y, std::uint32_t z24) {
    return metadata::scene_position(x, y, (z24 & 0xFFFFFFu) << 8);
}

const Matrix3 kIdentity3 = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// The first section tagged `tag` found by walking the raw file.
std::optional<Bytes> raw_section(Bytes bytes, const char* tag) {
    std::size_t p = 0;
    while (bytes.size() - p >= 8) {
        const std::uint8_t* h = bytes.data() + p;
        if (std::equal(h, h + 4, "END ")) return std::nullopt;
        const std::uint32_t length = kelva_base::load_u32be(h + 4);
        if (length > bytes.size() - p - 8) return std::nullopt;
        if (std::equal(h, h + 4, tag)) return bytes.subspan(p + 8, length);
        p += 8 + std::size_t(length);
    }
    return std::nullopt;
}

struct ScriptTables {
    std::map<std::string, std::pair<std::size_t, std::int32_t>> raan;  // name -> (offset, count)
    std::map<std::string, std::uint16_t> textures;
};

ScriptTables script_tables(std::optional<Bytes> rahd) {
    ScriptTables t;
    if (!rahd || rahd->size() < 8) return t;
    const std::uint32_t n = kelva_base::load_u32le(rahd->data());
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t at = 8 + 165 * k;
        if (!kelva_base::fits(*rahd, at, 165)) break;
        const std::uint8_t* r = rahd->data() + at;
        const std::string name = name_text(Bytes(r + 4, 9));
        if (name.empty()) continue;
        const std::int32_t count = kelva_base::load_i32le(r + 33);
        const std::int32_t offset = kelva_base::load_i32le(r + 41);
        const std::int16_t texture = kelva_base::load_i16le(r + 155);
        if (count > 0) t.raan[name] = {std::size_t(std::max(offset, 0)), count};
        if (texture > 0) t.textures[name] = std::uint16_t(texture);
    }
    return t;
}

std::string raan_fallback(Bytes raan, std::size_t offset) {
    const std::size_t p = offset + 6;
    if (offset > raan.size() || p >= raan.size()) return {};
    const auto zero = std::find(raan.begin() + std::ptrdiff_t(p), raan.end(), std::uint8_t(0));
    if (zero == raan.end() || zero == raan.begin() + std::ptrdiff_t(p)) return {};
    std::string path = utf8_lossy(Bytes(raan.data() + p, std::size_t(zero - raan.begin()) - p));
    std::replace(path.begin(), path.end(), '\\', '/');
    if (const auto slash = path.rfind('/'); slash != std::string::npos) path = path.substr(slash + 1);
    if (const auto dot = path.find('.'); dot != std::string::npos) path = path.substr(0, dot);
    return ascii_upper(ini_text::trim(path));
}

int kind_rank(OriginalFileKind kind) {
    return kind == OriginalFileKind::Model3dc ? 0 : kind == OriginalFileKind::Model3d ? 1 : 2;
}
bool model_kind(OriginalFileKind kind) {
    return kind == OriginalFileKind::Model3d || kind == OriginalFileKind::Model3dc || kind == OriginalFileKind::Rob;
}
bool key_matches(const std::string& key, const std::string& candidate) {
    return key == candidate || (key.size() > candidate.size() && key.compare(0, candidate.size(), candidate) == 0 &&
                                key[candidate.size()] == '#');
}

struct OrderKey {
    int rank;
    install_paths::ArtPathKey art;
    auto operator<=>(const OrderKey&) const = default;
};

OrderKey order_key(const Registry& registry, const RegistryEntry& entry) {
    return {kind_rank(entry.kind), install_paths::classify_art_path(registry.root, entry.path)};
}

kelva_base::Result<std::vector<std::uint8_t>> entry_bytes(const RegistryEntry& entry) {
    if (entry.bytes) return *entry.bytes;
    auto read = kelva_base::read_file_if_exists(entry.path);
    if (!read) return std::move(read).error();
    if (!read->has_value()) return kelva_base::Error("No such file or directory");
    return std::vector<std::uint8_t>((*read)->begin(), (*read)->end());
}

ModelOutcome load_entry(std::string_view input, const RegistryEntry& entry, KvxLog* log) {
    const std::string path = entry.path.string();
    info(log, fmt::format("Found model '{}' at path: {}", entry.name, path));
    const bool rob = entry.kind == OriginalFileKind::Rob;
    auto bytes = entry_bytes(entry);
    if (!bytes) {
        const std::string error = bytes.error().message();
        warn(log, fmt::format(fmt::runtime(rob ? "Failed to read ROB file '{}': {}" : "Failed to read model file '{}': {}"),
                              path, error));
        return {std::nullopt, std::nullopt, fmt::format("{}: read: {}", path, error)};
    }
    if (!rob) {
        auto model = model3d::parse_model3d(*bytes);
        if (!model) {
            const std::string error = model.error().display();
            warn(log, fmt::format("Failed to parse model '{}': {}", input, error));
            return {std::nullopt, std::nullopt, fmt::format("{}: decode: {}", path, error)};
        }
        info(log, fmt::format("Successfully loaded model '{}'", input));
        return {std::move(*model), std::nullopt, {}};
    }
    auto archive = rob::parse_rob(*bytes);
    if (!archive) {
        const std::string error = archive.error().display();
        warn(log, fmt::format("Failed to parse ROB file '{}': {}", input, error));
        return {std::nullopt, std::nullopt, fmt::format("{}: decode: {}", path, error)};
    }
    for (const rob::RobSegment& segment : archive->segments) {
        if (segment.type != rob::kModelSegment || segment.data_size == 0) continue;
        if (auto model = model3d::parse_model3d(segment.data)) return {std::move(*model), segment.attribute16, {}};
    }
    return {std::nullopt, std::nullopt, fmt::format("{}: no decodable model segment", path)};
}

void place_ropes(const std::vector<MprpRecord>& ropes, const Registry& registry, ModelCache& cache,
                 const SegmentIndex& segments, std::vector<PlacementWarning>& warnings, std::uint64_t& links_left,
                 std::vector<PlacedModel>& out, KvxLog* log) {
    for (std::size_t i = 0; i < ropes.size(); ++i) {
        const MprpRecord& r = ropes[i];
        std::array<float, 3> p = position_of(r.pos_x, r.pos_y, r.pos_z);
        const Matrix3 rotation = rotation_y(angle_radians(std::uint32_t(r.angle_y)));
        const std::uint64_t length = r.length > 0 ? std::uint64_t(r.length) : 0;
        if (!r.rope_model.empty()) {
            const std::string location = fmt::format("MPRP[{}].rope_model", i);
            if (auto resolved = resolve_placement_model(r.rope_model, location, length, registry, cache, segments,
                                                        warnings, log)) {
                const std::uint64_t placed = std::min(length, links_left);
                links_left -= placed;
                if (placed < length)
                    warnings.push_back({location, r.rope_model,
                                        fmt::format("rope link budget of {} per map exhausted", kRopeLinkBudget),
                                        length - placed});
                for (std::uint64_t k = 0; k < placed; ++k) {
                    out.push_back({resolved->first, fmt::format("R{:03}_{:03}_{}", i, k, r.rope_model), r.rope_model,
                                   transform_of(rotation, p), std::nullopt, resolved->second});
                    p[1] += -0.8f;
                }
            }
        }
        if (!r.static_model.empty()) {
            const std::string location = fmt::format("MPRP[{}].static_model", i);
            if (auto resolved =
                    resolve_placement_model(r.static_model, location, 1, registry, cache, segments, warnings, log))
                out.push_back({std::move(resolved->first), fmt::format("R{:03}_{:03}_{}", i, length, r.static_model),
                               r.static_model, transform_of(rotation, p), std::nullopt, resolved->second});
        }
    }
}

void place_map_flats(Bytes payload, const KvxMap& map, std::vector<PlacementWarning>& warnings,
                     std::vector<PlacedModel>& out, KvxLog* log) {
    const auto records = decode_mpsf_records(payload);
    if (!records.empty()) info(log, fmt::format("Found MPSF section with {} flat records", records.size()));
    const bool malformed = map.first(SectionKind::FlatRaw) != nullptr;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MpsfRecord& f = records[i];
        if (malformed) {
            warnings.push_back({fmt::format("MPSF[{}].texture_data", i),
                                fmt::format("TEXQVB.{:03}/{}", f.texture_id, f.image_id),
                                "malformed FLAT texture attributes", 1});
            continue;
        }
        std::optional<FlatAttribute> attributes;
        for (const KvxSection& section : map.sections) {
            const auto* entries = section.records_as<FlatAttribute>();
            if (!entries || section.kind != SectionKind::Flat) continue;
            for (const FlatAttribute& a : *entries)
                if (a.archive_id == f.texture_id && a.image_id == f.image_id) {
                    attributes = a;
                    break;
                }
            if (attributes) break;
        }
        out.push_back({flat_square_model(f.texture_id, f.image_id),
                       fmt::format("F{:03}_{}/{}", i, f.texture_id, f.image_id), std::nullopt,
                       transform_of(kIdentity3, position_of(f.pos_x, f.pos_y, f.pos_z)),
                       FlatPlacement{attributes, f.texture_id, f.image_id}, std::nullopt});
    }
}

Model3d empty_model() {
    Model3d m;
    m.header.version = {'v', '2', '.', '7'};
    m.version = model3d::Model3dVersion::V27;
    return m;
}

}  // namespace

float angle_radians(std::uint32_t word) {
    const float degrees = static_cast<float>(word & 0x7FFu) * 0.17578125f;
    return degrees * std::bit_cast<float>(0x3C8EFA35u);
}

Matrix3 rotation_x(float t) {
    const float c = std::cos(t), s = std::sin(t);
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
Matrix3 rotation_y(float t) {
    const float c = std::cos(t), s = std::sin(t);
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
Matrix3 rotation_z(float t) {
    const float c = std::cos(t), s = std::sin(t);
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = a[r][0] * b[0][c];
            sum += a[r][1] * b[1][c];
            sum += a[r][2] * b[2][c];
            out[r][c] = sum;
        }
    return out;
}

Matrix4 transform_of(const Matrix3& m, const std::array<float, 3>& t) {
    return {m[0][0], m[1][0], m[2][0], 0, m[0][1], m[1][1], m[2][1], 0,
            m[0][2], m[1][2], m[2][2], 0, t[0],    t[1],    t[2],    1};
}

Matrix3 static_rotation(const std::array<std::int32_t, 9>& stored) {
    const float unit = 1.0f / 268435456.0f;
    Matrix3 m{};
    for (std::size_t j = 0; j < 9; ++j) m[j / 3][j % 3] = static_cast<float>(stored[j]) * unit;

    // Quaternion (x, y, z, w) of the stored matrix.
    float q[4] = {0, 0, 0, 1};
    float f;
    if (m[2][2] > 0) {
        const float t = m[0][0] + m[1][1];
        if (t <= 0) {
            f = (1 + m[2][2]) - t;
            const float k = 0.5f / std::sqrt(f);
            q[0] = (m[2][0] + m[0][2]) * k, q[1] = (m[2][1] + m[1][2]) * k, q[2] = f * k, q[3] = (m[1][0] - m[0][1]) * k;
        } else {
            f = (1 + m[2][2]) + t;
            const float k = 0.5f / std::sqrt(f);
            q[0] = (m[2][1] - m[1][2]) * k, q[1] = (m[0][2] - m[2][0]) * k, q[2] = (m[1][0] - m[0][1]) * k, q[3] = f * k;
        }
    } else {
        const float d = m[1][1] - m[0][0];
        if (d <= 0) {
            f = (1 - m[2][2]) - d;
            const float k = 0.5f / std::sqrt(f);
            q[0] = f * k, q[1] = (m[1][0] + m[0][1]) * k, q[2] = (m[2][0] + m[0][2]) * k, q[3] = (m[2][1] - m[1][2]) * k;
        } else {
            f = (1 - m[2][2]) + d;
            const float k = 0.5f / std::sqrt(f);
            q[0] = (m[1][0] + m[0][1]) * k, q[1] = f * k, q[2] = (m[2][1] + m[1][2]) * k, q[3] = (m[0][2] - m[2][0]) * k;
        }
    }
    // A stored matrix far from a rotation can leave nothing to take the root of.
    if (!(f > 0) || !std::isfinite(q[0] + q[1] + q[2] + q[3])) q[0] = q[1] = q[2] = 0, q[3] = 1;
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    Matrix3 r{};
    r[0][0] = 1 - 2 * (y * y + z * z), r[0][1] = 2 * (x * y - z * w), r[0][2] = 2 * (x * z + y * w);
    r[1][0] = 2 * (x * y + z * w), r[1][1] = 1 - 2 * (x * x + z * z), r[1][2] = 2 * (y * z - x * w);
    r[2][0] = 2 * (x * z - y * w), r[2][1] = 2 * (y * z + x * w), r[2][2] = 1 - 2 * (x * x + y * y);

    // Intrinsic Y-Z-X angles of r = Ry(a) Rz(b) Rx(c). The middle angle comes
    // from atan2, which stays exact near the poles and accepts an unnormalised r;
    // non-finite entries count as 0.
    auto e = [&](int row, int col) { return std::isfinite(r[row][col]) ? r[row][col] : 0.0f; };
    const float cb = std::hypot(e(0, 0), e(2, 0));
    const float b = std::atan2(e(1, 0), cb);
    float a, c;
    if (cb > 1e-6f) {
        a = std::atan2(-e(2, 0), e(0, 0));
        c = std::atan2(-e(1, 2), e(1, 1));
    } else {
        a = std::atan2(e(0, 2), e(2, 2));
        c = 0;
    }
    // Ry(-a) Rz(b) Rx(-c) as a unit quaternion.
    const float ya = -a * 0.5f, zb = b * 0.5f, xc = -c * 0.5f;
    const float qy[4] = {0, std::sin(ya), 0, std::cos(ya)};
    const float qz[4] = {0, 0, std::sin(zb), std::cos(zb)};
    const float qx[4] = {std::sin(xc), 0, 0, std::cos(xc)};
    auto product = [](const float* p, const float* s, float* o) {
        o[0] = p[3] * s[0] + p[0] * s[3] + p[1] * s[2] - p[2] * s[1];
        o[1] = p[3] * s[1] - p[0] * s[2] + p[1] * s[3] + p[2] * s[0];
        o[2] = p[3] * s[2] + p[0] * s[1] - p[1] * s[0] + p[2] * s[3];
        o[3] = p[3] * s[3] - p[0] * s[0] - p[1] * s[1] - p[2] * s[2];
    };
    float yz[4], u[4];
    product(qy, qz, yz);
    product(yz, qx, u);
    const float X = u[0], Y = u[1], Z = u[2], W = u[3];
    Matrix3 out{};
    out[0][0] = 1 - 2 * (Y * Y + Z * Z), out[0][1] = 2 * (X * Y - Z * W), out[0][2] = 2 * (X * Z + Y * W);
    out[1][0] = 2 * (X * Y + Z * W), out[1][1] = 1 - 2 * (X * X + Z * Z), out[1][2] = 2 * (Y * Z - X * W);
    out[2][0] = 2 * (X * Z - Y * W), out[2][1] = 2 * (Y * Z + X * W), out[2][2] = 1 - 2 * (X * X + Y * Y);
    return out;
}

std::vector<MprpRecord> decode_raw_mprp(Bytes payload) {
    std::vector<MprpRecord> out;
    if (payload.size() < 4) return out;
    const std::uint32_t n = kelva_base::load_u32le(payload.data());
    for (std::size_t at = 4; out.size() < n && payload.size() - at >= MprpRecord::size; at += MprpRecord::size)
        out.push_back(read_mprp(payload.data() + at));
    return out;
}

std::vector<MpsfRecord> decode_mpsf_records(Bytes payload) {
    std::vector<MpsfRecord> out;
    if (payload.size() < 4) return out;
    const std::uint32_t n = kelva_base::load_u32le(payload.data());
    for (std::size_t at = 4; out.size() < n && payload.size() - at >= 24; at += 24) {
        const std::uint8_t* p = payload.data() + at;
        const std::uint16_t word = kelva_base::load_u16le(p + 20);
        out.push_back({load_i24le(p + 8), load_i24le(p + 12), load_u24le(p + 16), std::uint16_t(word >> 7),
                       std::uint8_t(word & 0x7F)});
    }
    return out;
}

Model3d flat_square_model(std::uint16_t texture_id, std::uint8_t image_id) {
    Model3d m = empty_model();
    m.header.vertex_count = 4;
    m.header.face_count = 1;
    m.header.normal_index_count = 4;
    m.header.word56 = 4;
    m.frame_entries.push_back(model3d::FrameEntry{});
    m.vertices = {{0, 0, 0}, {20, 0, 0}, {20, -20, 0}, {0, -20, 0}};
    model3d::Face face;
    face.corners = {{0, 0, 0}, {1, 256, 0}, {2, 256, 256}, {3, 0, 256}};
    face.texture_data = model3d::TextureRef{texture_id, image_id};
    face.vertex_count = 4;
    face.tex_hi = 0;
    m.faces.push_back(face);
    m.face_normals = {{0, 0, -1}};
    m.vertex_normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    return m;
}

void apply_texture_override(Model3d& model, std::uint16_t bank, KvxLog* log) {
    auto counts = [&] {
        std::size_t solid = 0, textured = 0;
        for (const auto& f : model.faces) (std::holds_alternative<model3d::SolidColor>(f.texture_data) ? solid : textured)++;
        return std::pair{solid, textured};
    };
    const auto before = counts();
    for (auto& face : model.faces) {
        if (std::holds_alternative<model3d::SolidColor>(face.texture_data)) {
            face.texture_data = model3d::TextureRef{bank, 0};
        } else {
            auto& t = std::get<model3d::TextureRef>(face.texture_data);
            if (t.texture_id >= 2) t.texture_id = bank;
        }
    }
    const auto after = counts();
    emit(log, KvxLogLine::Level::Debug,
         fmt::format("Applied texture override TEXQVB.{:03}: faces solid {}->{}, textured {}->{}", bank, before.first,
                     after.first, before.second, after.second));
}

std::vector<const RegistryEntry*> rob_archive_entries(const Registry& registry) {
    std::vector<const RegistryEntry*> out;
    for (const auto& [key, entry] : registry.entries)
        if (entry.kind == OriginalFileKind::Rob) out.push_back(&entry);
    return out;
}

SegmentIndex build_segment_index(const Registry& registry, std::optional<std::string_view> map_stem) {
    struct Ranked {
        int m;
        install_paths::ArtPathKey art;
        const RegistryEntry* entry;
    };
    std::vector<Ranked> archives;
    const std::optional<std::string> stem = map_stem ? std::optional(ascii_upper(*map_stem)) : std::nullopt;
    for (const RegistryEntry* e : rob_archive_entries(registry)) {
        const std::string own = ascii_upper(e->path.stem().string());
        archives.push_back({stem && e->path.has_stem() && own == *stem ? 0 : 1,
                            install_paths::classify_art_path(registry.root, e->path), e});
    }
    std::stable_sort(archives.begin(), archives.end(), [](const Ranked& a, const Ranked& b) {
        return std::tie(a.m, a.art) < std::tie(b.m, b.art);
    });
    // One task per archive; the lists are joined in the sorted order.
    std::vector<std::optional<std::vector<rob::RobIndexEntry>>> parts(archives.size());
    tbb::parallel_for(std::size_t(0), archives.size(), [&](std::size_t i) {
        const RegistryEntry& e = *archives[i].entry;
        parts[i] = e.bytes ? rob::rob_index_from_source(rob::RobSource(*e.bytes))
                           : rob::rob_index_from_source(rob::RobSource(e.path));
    });
    SegmentIndex index;
    for (auto& part : parts) {
        if (!part) continue;
        for (auto& entry : *part) index[entry.name].push_back(std::move(entry.segment));
    }
    return index;
}

std::vector<std::string> candidate_names(std::string_view t) {
    std::vector<std::string> out;
    if (t.empty()) return out;
    out.emplace_back(t);
    out.push_back(ascii_upper(t));
    if (const auto dot = t.find('.'); dot != std::string_view::npos) {
        out.emplace_back(t.substr(0, dot));
        out.push_back(ascii_upper(t.substr(0, dot)));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::optional<std::pair<Model3d, std::optional<std::uint8_t>>> resolve_placement_model(
    std::string_view name, std::string_view location, std::uint64_t count, const Registry& registry,
    ModelCache& cache, const SegmentIndex& segments, std::vector<PlacementWarning>& warnings, KvxLog* log) {
    const std::string_view t = ini_text::trim(trim_nuls(name));
    const std::string key = ascii_upper(t);
    auto found = cache.find(key);
    if (found == cache.end()) {
        const auto candidates = candidate_names(t);
        std::optional<ModelOutcome> outcome;
        for (const std::string& c : candidates) {
            const RegistryEntry* best = nullptr;
            std::optional<OrderKey> best_key;
            for (const auto& [k, entry] : registry.entries) {
                if (!model_kind(entry.kind) || !key_matches(k, c)) continue;
                OrderKey ok = order_key(registry, entry);
                if (!best || ok < *best_key) {
                    best = &entry;
                    best_key = std::move(ok);
                }
            }
            if (best) {
                outcome = load_entry(name, *best, log);
                break;
            }
        }
        if (!outcome) {
            for (const std::string& c : candidates) {
                const auto listed = segments.find(ascii_upper(c));
                if (listed == segments.end()) continue;
                for (const rob::RobSegment& segment : listed->second) {
                    if (auto model = model3d::parse_model3d(segment.data)) {
                        info(log, fmt::format("Resolved model '{}' via ROB segment index (candidate '{}')", name, c));
                        outcome = ModelOutcome{std::move(*model), segment.attribute16, {}};
                        break;
                    }
                }
                if (outcome) break;
            }
        }
        if (!outcome) {
            std::string tried = "[";
            for (std::size_t i = 0; i < candidates.size(); ++i)
                tried += (i ? ", \"" : "\"") + candidates[i] + "\"";
            tried += "]";
            warn(log, fmt::format("Model '{}' not found in registry or ROB index (tried {})", name, tried));
            outcome = ModelOutcome{std::nullopt, std::nullopt,
                                   fmt::format("model {}: no decodable model in registry or ROB index", name)};
        }
        found = cache.emplace(key, std::move(*outcome)).first;
    }
    if (!found->second.model) {
        warnings.push_back({std::string(location), std::string(name), found->second.reason, count});
        return std::nullopt;
    }
    return std::pair{*found->second.model, found->second.rob_attributes};
}

PlacementResult place_map_objects(Bytes map_bytes, const KvxMap& map, const Registry& registry,
                                  std::optional<std::string_view> map_stem, std::vector<PlacementWarning>& warnings,
                                  KvxLog* log) {
    const SegmentIndex segments = build_segment_index(registry, map_stem);
    const std::optional<Bytes> raan = raw_section(map_bytes, "RAAN");
    const ScriptTables tables = script_tables(raw_section(map_bytes, "RAHD"));
    ModelCache cache;
    std::uint64_t links_left = kRopeLinkBudget;
    PlacementResult result;
    auto& out = result.models;

    info(log, fmt::format("Processing {} KVX sections for models", map.sections.size()));
    for (std::size_t n = 0; n < map.sections.size(); ++n) {
        const KvxSection& section = map.sections[n];
        info(log, fmt::format("Processing section {}: {}", n + 1, section.tag_text()));
        switch (section.kind) {
            case SectionKind::Mpob: {
                if (!section.records_as<MpobRecord>()) break;
                const auto& records = *section.records_as<MpobRecord>();
                info(log, fmt::format("Found MPOB section with {} object records", records.size()));
                for (std::size_t i = 0; i < records.size(); ++i) {
                    const MpobRecord& r = records[i];
                    const std::string script = name_text(Bytes(r.script_name.data(), 9));
                    const std::string model = name_text(Bytes(r.model_name.data(), 9));
                    std::string chosen = model;
                    if (chosen.empty()) {
                        const auto entry = tables.raan.find(script);
                        std::string fallback;
                        if (entry != tables.raan.end() && raan) fallback = raan_fallback(*raan, entry->second.first);
                        if (!fallback.empty()) {
                            info(log, fmt::format("Resolved empty MPOB model via RAAN fallback: script='{}' -> '{}'",
                                                  script, fallback));
                            chosen = fallback;
                        } else {
                            chosen = script;
                        }
                    }
                    const std::string location = fmt::format("MPOB[{}].model_name", i);
                    if (chosen.empty()) {
                        warnings.push_back({location, "", "model resolution returned an empty name", 1});
                        continue;
                    }
                    info(log, fmt::format("Looking for positioned model: '{}' (script='{}', static={})", chosen, script,
                                          r.is_static));
                    const Matrix3 rotation =
                        multiply(multiply(rotation_y(angle_radians(r.angle_y)), rotation_x(angle_radians(r.angle_x))),
                                 rotation_z(-angle_radians(r.angle_z)));
                    const Matrix4 transform = transform_of(rotation, position_of(r.pos_x, r.pos_y, r.pos_z));
                    const std::string node = fmt::format("B_{:03}_{}", i, script);
                    auto resolved = resolve_placement_model(chosen, location, 1, registry, cache, segments, warnings, log);
                    if (!resolved) {
                        out.push_back({empty_model(), node, std::nullopt, transform, std::nullopt, std::nullopt});
                        continue;
                    }
                    std::string mesh_key = chosen;
                    if (const auto t = tables.textures.find(script); t != tables.textures.end()) {
                        emit(log, KvxLogLine::Level::Debug,
                             fmt::format("Applying RAHD texture override for script '{}': TEXQVB.{:03}", script,
                                         t->second));
                        apply_texture_override(resolved->first, t->second, log);
                        mesh_key = fmt::format("{}:tex{}", chosen, t->second);
                    }
                    out.push_back({std::move(resolved->first), node, mesh_key, transform, std::nullopt,
                                   resolved->second});
                }
                break;
            }
            case SectionKind::MprpRaw: {
                const auto ropes = decode_raw_mprp(section.payload);
                info(log, fmt::format("Found raw MPRP section with {} decodable rope records", ropes.size()));
                place_ropes(ropes, registry, cache, segments, warnings, links_left, out, log);
                break;
            }
            case SectionKind::Mprp: {
                if (!section.records_as<MprpRecord>()) break;
                const auto& ropes = *section.records_as<MprpRecord>();
                info(log, fmt::format("Found MPRP section with {} rope records", ropes.size()));
                place_ropes(ropes, registry, cache, segments, warnings, links_left, out, log);
                break;
            }
            case SectionKind::Mpso: {
                if (!section.records_as<MpsoRecord>()) break;
                const auto& records = *section.records_as<MpsoRecord>();
                info(log, fmt::format("Found MPSO section with {} static objects", records.size()));
                for (std::size_t i = 0; i < records.size(); ++i) {
                    const MpsoRecord& r = records[i];
                    const std::string name = name_text(Bytes(r.model_name.data(), 12));
                    const std::string location = fmt::format("MPSO[{}].model_name", i);
                    if (name.empty()) {
                        warnings.push_back({location, "", "empty model name", 1});
                        continue;
                    }
                    info(log, fmt::format("Looking for static model: '{}'", name));
                    auto resolved = resolve_placement_model(name, location, 1, registry, cache, segments, warnings, log);
                    if (!resolved) continue;
                    out.push_back({std::move(resolved->first), fmt::format("S{:03}_{}", i, name), name,
                                   transform_of(static_rotation(r.rotation_matrix), position_of(r.pos_x, r.pos_y, r.pos_z)),
                                   std::nullopt, resolved->second});
                }
                break;
            }
            case SectionKind::Mpsl: {
                const auto* lights = section.records_as<MpslRecord>();
                if (lights && !lights->empty())
                    warn(log,
                         "Authored local lights require engine shading; retained in KVX metadata, not converted to "
                         "punctual lights");
                break;
            }
            case SectionKind::Mpsf:
                place_map_flats(section.payload, map, warnings, out, log);
                break;
            default:
                break;
        }
    }
    info(log, fmt::format("Successfully parsed KVX file, found {} positioned models", out.size()));
    return result;
}

OlvexResult<LoadedMap> load_kvx_with_placements(Bytes map_bytes, const Registry& registry,
                                                std::optional<std::string_view> map_stem, KvxLog* log) {
    auto map = load_kvx(map_bytes, log);
    if (!map) return std::move(map).error();
    LoadedMap loaded;
    loaded.map = std::move(*map);
    loaded.placements = place_map_objects(map_bytes, loaded.map, registry, map_stem, loaded.warnings, log);
    return loaded;
}

}  // namespace olvex::import::kvx::positioning
