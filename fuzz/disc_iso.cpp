// ISO 9660 open, root lookup and range reads on arbitrary image bytes, read
// through the install's ranged reader: failures are values, a range that
// reads is exactly as long as asked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/disc/iso9660.hpp"
#include "base/bytes.hpp"
#include "one_file_install.hpp"

// Input: a name length byte (mod 16), the name, offset and length (u32 LE
// each; the length is kept below 1 MiB), then the image.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t name_length = data[0] % 16;
    if (size < 1 + name_length + 8) return 0;
    const std::string name(reinterpret_cast<const char*>(data + 1), name_length);
    const std::uint64_t offset = kelva_base::load_u32le(data + 1 + name_length);
    const std::uint64_t length = kelva_base::load_u32le(data + 5 + name_length) % (1u << 20);
    const std::uint8_t* body = data + 9 + name_length;
    const kelva_fuzz::OneFileInstall source("disc/game.gog", std::vector<std::uint8_t>(body, data + size));
    auto stream = kelva_assets::source::open_original_range_reader(source, "disc/game.gog");
    if (!stream) std::abort();
    kelva_assets::disc::RangeImageReader reader(std::move(*stream));
    auto image = kelva_assets::disc::open_iso_image(reader);
    if (!image) return 0;
    auto extent = kelva_assets::disc::read_iso_directory(*image, name);
    if (!extent) return 0;
    auto range = kelva_assets::disc::cd_file_range(*extent, reader, offset, length);
    if (range && range->size() != length) std::abort();
    return 0;
}
