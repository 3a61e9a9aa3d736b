#include "assets/disc/iso9660.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/utf8.hpp"
#include "formats/import/disc_bytes.hpp"
#include "formats/import/ini_text.hpp"

using kelva_base::Error;
using kelva_base::Result;

namespace kelva_assets::disc {

namespace {

namespace cdrom = olvex::import::cdrom;

Error invalid(std::string_view message) {
    auto failure = cdrom::invalid_data(message);
    return Error(std::move(failure.message), "InvalidData", std::nullopt);
}

struct Layout {
    std::uint64_t sector_size;
    std::uint64_t payload_offset;
};
constexpr Layout kLayouts[] = {{2048, 0}, {2352, 16}};

std::uint16_t u16_le(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

Result<IsoImage> open_iso_image(ImageReader& reader) {
    std::array<std::uint8_t, kIsoBlock> pvd{};
    for (const Layout& layout : kLayouts) {
        KELVA_TRY(reader.seek(layout.payload_offset + 16 * layout.sector_size));
        if (!reader.read_exact(pvd)) continue;
        if (pvd[0] != 1 || std::memcmp(&pvd[1], "CD001", 5) != 0 || pvd[6] != 1) continue;
        if (pvd[156] < 34 || u16_le(&pvd[128]) != kIsoBlock) return invalid("CD image: invalid primary descriptor");
        return IsoImage{&reader, layout.sector_size, layout.payload_offset, cdrom::read_u32_le(pvd, 158),
                        cdrom::read_u32_le(pvd, 166)};
    }
    return invalid("CD image: unsupported ISO 9660 sector layout");
}

Result<CdFileExtent> read_iso_directory(const IsoImage& image, std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/:\\") != std::string_view::npos)
        return invalid("CD image: expected root filename");
    if (image.root_size > kMaxRootDirectory) return invalid("CD image: root directory too large");
    std::array<std::uint8_t, kIsoBlock> sector{};
    const std::uint64_t sectors = (std::uint64_t(image.root_size) + kIsoBlock - 1) / kIsoBlock;
    for (std::uint64_t i = 0; i < sectors; ++i) {
        const std::uint64_t number = std::uint64_t(image.root_sector) + i;
        if (number > UINT32_MAX) return invalid("CD extent overflow");
        KELVA_TRY(image.reader->seek(number * image.sector_size + image.payload_offset));
        KELVA_TRY(image.reader->read_exact(sector));
        const std::uint64_t limit = std::min<std::uint64_t>(image.root_size - kIsoBlock * i, kIsoBlock);
        std::uint64_t offset = 0;
        while (offset < limit) {
            const std::uint8_t length = sector[offset];
            if (length == 0) break;
            if (length < 34 || offset + length > limit) return invalid("CD image: invalid directory record");
            const std::uint8_t* record = &sector[offset];
            const std::uint8_t id_length = record[32];
            if (length < 33u + id_length) return invalid("CD image: invalid filename length");
            std::string_view id(reinterpret_cast<const char*>(record + 33), id_length);
            if (kelva_base::valid_utf8(id)) {
                id = id.substr(0, id.find(';'));
                if (olvex::import::ini_text::equals_ascii_nocase(id, name)) {
                    if (record[25] & 0x82) return invalid("CD image: directory/multi-extent file unsupported");
                    const std::span<const std::uint8_t> bytes(sector);
                    return CdFileExtent{cdrom::read_u32_le(bytes, offset + 10), image.sector_size,
                                        image.payload_offset, cdrom::read_u32_le(bytes, offset + 2)};
                }
            }
            offset += length;
        }
    }
    return Error("CD image: missing " + std::string(name), "NotFound", std::nullopt);
}

Result<std::vector<std::uint8_t>> cd_file_range(const CdFileExtent& extent, ImageReader& reader,
                                                std::uint64_t offset, std::uint64_t length) {
    if (offset > extent.size || length > extent.size - offset) return invalid("CD file: range outside payload");
    std::vector<std::uint8_t> out;
    if (length == 0) return out;
    const std::uint64_t first = offset / kIsoBlock;
    const std::uint64_t last_byte = offset + length - 1;
    const std::uint64_t last = last_byte / kIsoBlock;
    const std::uint64_t span = (last - first) * extent.sector_size + last_byte % kIsoBlock + 1;
    std::vector<std::uint8_t> covering(static_cast<std::size_t>(span));
    KELVA_TRY(reader.seek(extent.payload_offset + extent.sector_size * (extent.start_sector + first)));
    KELVA_TRY(reader.read_exact(covering));
    out.reserve(static_cast<std::size_t>(length));
    for (std::uint64_t j = first; j <= last; ++j) {
        const std::uint64_t in_sector = j == first ? offset % kIsoBlock : 0;
        const std::uint64_t take = std::min(length - out.size(), kIsoBlock - in_sector);
        const std::uint8_t* from = covering.data() + (j - first) * extent.sector_size + in_sector;
        out.insert(out.end(), from, from + take);
    }
    return out;
}

}  // namespace kelva_assets::disc
