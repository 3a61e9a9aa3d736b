// The windowed range reader against plain slicing of the same bytes: any
// sequence of seeks and reads must deliver exactly the file's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "assets/source/range_reader.hpp"
#include "one_file_install.hpp"

// Input: a command count byte, then 5-byte commands (u24 position modulo
// the file size, u16 length), then the file, repeated past 1 MiB so a window
// boundary is crossed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t commands = std::min<std::size_t>(data[0], (size - 1) / 5);
    const std::uint8_t* cmd = data + 1;
    const std::uint8_t* body = cmd + commands * 5;
    const std::size_t body_size = size - 1 - commands * 5;
    const std::size_t file_size = body_size == 0 ? 0 : (1u << 20) + 4096 + body_size % 97;
    std::vector<std::uint8_t> file(file_size);
    for (std::size_t i = 0; i < file_size; ++i) file[i] = body[i % body_size] ^ static_cast<std::uint8_t>(i >> 20);
    const kelva_fuzz::OneFileInstall source("disc/game.gog", file);
    auto reader = kelva_assets::source::open_original_range_reader(source, "DISC/game.gog");
    if (!reader) std::abort();
    std::vector<std::uint8_t> buf;
    for (std::size_t c = 0; c < commands; ++c, cmd += 5) {
        const std::uint64_t position = (std::uint64_t(cmd[0]) | std::uint64_t(cmd[1]) << 8 | std::uint64_t(cmd[2]) << 16) % (file_size + 2);
        const std::size_t length = std::size_t(cmd[3]) | std::size_t(cmd[4]) << 8;
        reader->set_position(position);
        buf.assign(length, 0);
        auto got = reader->read(buf);
        if (!got) std::abort();
        const std::size_t expect = position >= file_size || length == 0
                                       ? 0
                                       : std::min<std::uint64_t>({length, file_size - position,
                                                                  kelva_assets::source::kRangeWindow - position % kelva_assets::source::kRangeWindow});
        if (*got != expect) std::abort();
        if (expect && std::memcmp(buf.data(), file.data() + position, expect) != 0) std::abort();
        if (reader->position() != position + expect) std::abort();
    }
    return 0;
}
