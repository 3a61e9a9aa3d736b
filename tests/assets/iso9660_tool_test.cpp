// labels: disc tool
// Images made by xorriso: every root file its own listing names is found at
// its block and size and reads back as the file that went in.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "assets/disc/cd_file_reader.hpp"
#include "assets/disc/iso9660.hpp"
#include "fixtures/disc_writer.hpp"
#include "fixtures/memory_source.hpp"
#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
using namespace kelva_assets::disc;
using kelva_fixtures::read_file;

namespace {

struct Listed {
    std::string name;
    std::uint32_t lba = 0;
    std::uint64_t size = 0;
};

std::vector<Listed> report_lba(const fs::path& iso) {
    auto r = kelva_fixtures::run_command({"xorriso", "-indev", iso.string(), "-find", "/", "-exec", "report_lba"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Listed> listed;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("File data lba:", 0) != 0) continue;
        std::vector<std::string> fields;
        std::istringstream parts(line.substr(14));
        std::string field;
        while (std::getline(parts, field, ',')) fields.push_back(field);
        const auto quote = line.find('\'');
        Listed l;
        l.name = line.substr(quote + 2, line.rfind('\'') - quote - 2);  // after "'/"
        l.lba = static_cast<std::uint32_t>(std::stoul(fields[1]));
        l.size = std::stoull(fields[3]);
        listed.push_back(l);
    }
    return listed;
}

std::string bytes_of(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 17 + seed * 29 + i / 1001) & 0xFF);
    return s;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST(IsoImagesFromXorriso, EveryListedFileIsFoundAndReadsBack) {
    KELVA_REQUIRE_TOOL("xorriso");
    kelva_fixtures::TempDir dir;
    const fs::path content = dir / "content";
    fs::create_directories(content);
    std::map<std::string, std::string> files;
    // Enough names that the root directory spans more than one sector.
    for (int i = 0; i < 70; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.DAT", i);
        files[name] = bytes_of(static_cast<std::size_t>(i) * 997 % 9000, static_cast<unsigned>(i));
    }
    files["intro.smk"] = bytes_of(200000, 99);
    files["EMPTY.TXT"] = "";
    for (const auto& [name, bytes] : files) kelva_fixtures::write_file(content / name, bytes);

    for (bool rock_ridge : {false, true}) {
        const fs::path iso = dir / (rock_ridge ? "rr.iso" : "plain.iso");
        auto made = kelva_fixtures::run_command({"xorriso", "-as", "mkisofs", "-quiet", rock_ridge ? "-R" : "--norock",
                                                 "-o", iso.string(), content.string()});
        ASSERT_EQ(made.status, 0) << made.err;
        const auto listed = report_lba(iso);
        ASSERT_EQ(listed.size(), files.size());
        const std::string cooked = read_file(iso);
        for (const std::string& image : {cooked, kelva_fixtures::raw_mode1(cooked)}) {
            kelva_fixtures::write_file(dir / "image.bin", image);
            auto host = HostImageFile::open(dir / "image.bin").value();
            kelva_fixtures::MemorySource source;
            source.add("disc/game.gog", image);
            RangeImageReader ranged(kelva_assets::source::open_original_range_reader(source, "disc/game.gog").value());
            for (ImageReader* reader : std::initializer_list<ImageReader*>{&host, &ranged}) {
                auto opened = open_iso_image(*reader).value();
                EXPECT_GT(opened.root_size, 2048u);
                for (const auto& l : listed) {
                    std::string name = l.name.substr(0, l.name.find(';'));
                    for (const std::string& asked : {name, lower(name)}) {
                        auto extent = read_iso_directory(opened, asked);
                        ASSERT_TRUE(extent.ok()) << asked << ": " << extent.error().message();
                        EXPECT_EQ(extent->start_sector, l.lba) << asked;
                        EXPECT_EQ(extent->size, l.size) << asked;
                    }
                    auto extent = read_iso_directory(opened, name).value();
                    auto back = cd_file_range(extent, *reader, 0, extent.size).value();
                    // Without Rock Ridge the listing shows the upper-case ISO name.
                    std::string want;
                    for (const auto& [file, bytes] : files)
                        if (lower(file) == lower(name)) want = bytes;
                    EXPECT_TRUE(std::string(back.begin(), back.end()) == want) << name;
                }
            }
        }
    }
}

TEST(IsoImagesFromXorriso, CdFileReaderSlicesEqualRangeReads) {
    KELVA_REQUIRE_TOOL("xorriso");
    kelva_fixtures::TempDir dir;
    const fs::path content = dir / "content";
    fs::create_directories(content);
    const std::string movie = bytes_of(300001, 5);
    kelva_fixtures::write_file(content / "INTRO.SMK", movie);
    kelva_fixtures::write_file(content / "OTHER.SMK", bytes_of(10, 1));
    const fs::path iso = dir / "d.iso";
    ASSERT_EQ(kelva_fixtures::run_command({"xorriso", "-as", "mkisofs", "-quiet", "-o", iso.string(), content.string()})
                  .status,
              0);
    kelva_fixtures::write_file(dir / "raw.bin", kelva_fixtures::raw_mode1(read_file(iso)));
    for (const fs::path& image : {iso, dir / "raw.bin"}) {
        auto host = HostImageFile::open(image).value();
        auto extent = read_iso_directory(open_iso_image(host).value(), "intro.smk").value();
        CdFileReader stream(extent, std::move(host));
        std::string streamed;
        std::vector<std::uint8_t> buffer(70000);
        for (std::size_t slice : {1u, 2047u, 2u, 70000u, 4096u, 65536u, 333u}) {
            auto n = stream.read(std::span<std::uint8_t>(buffer).first(slice)).value();
            EXPECT_EQ(n, std::min<std::size_t>(slice, 65536));
            streamed.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        }
        auto rest = stream.read_to_end().value();
        streamed.append(rest.begin(), rest.end());
        EXPECT_TRUE(streamed == movie) << image;
    }
}
