// A five-minute CD track (52 920 000 bytes) turned into a WAVE image, against
// a bare read of the same bytes into one buffer (warm cache). Targets: at
// least 500 MB/s for each path, and a ratio to the bare read of at most 2.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "assets/disc/cd_tracks.hpp"
#include "assets/source/install_index.hpp"
#include "fixtures/disc_writer.hpp"
#include "fixtures/install_builder.hpp"
#include "fixtures/install_layout.hpp"
#include "fixtures/tools.hpp"
#include "media/wav.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSectors = 22500;  // 300 s * 75

struct Disc {
    kelva_fixtures::TempDir tmp;
    kelva_fixtures::InstallBuilder builder{tmp.path()};
    kelva_fixtures::Disc disc;
    Disc() {
        kelva_fixtures::make_install_layout(builder.root());
        disc = kelva_fixtures::synthetic_disc(tmp.path(), 1, kSectors);
    }
    std::uint64_t bytes() const { return disc.tracks[0].end - disc.tracks[0].start; }
};

const Disc& disc() {
    static const Disc d;
    return d;
}

class Discard final : public kelva_assets::source::ExportOutput {
public:
    std::optional<kelva_assets::source::ByteBuffer> read(std::string_view) const override { return std::nullopt; }
    bool exists(std::string_view) const override { return false; }
    kelva_base::Status remove(std::string_view) override { return {}; }
    kelva_base::Status write(std::string_view, kelva_base::Bytes bytes) override {
        benchmark::DoNotOptimize(bytes.data());
        return {};
    }
};

double seconds_of(auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void bare_read() {
    std::vector<std::uint8_t> buffer(disc().bytes());
    const int fd = ::open(disc().disc.image.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(fd, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(disc().disc.tracks[0].start + done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
}

void BM_BareRead(benchmark::State& state) {
    for (auto _ : state) bare_read();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * disc().bytes()));
}
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond);

// Measures `work` and the bare read alternately, so both see the same machine load.
void against_bare_read(benchmark::State& state, auto&& work) {
    double bare = 0, mine = 0;
    for (auto _ : state) {
        bare += seconds_of(bare_read);
        const double once = seconds_of(work);
        mine += once;
        state.SetIterationTime(once);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * disc().bytes()));
    state.counters["ratio_to_bare_read"] = mine / bare;
}

void BM_RunTimeTrackWav(benchmark::State& state) {
    against_bare_read(state, [] {
        auto wav = kelva_assets::disc::read_cue_track_wav(disc().disc.cue, 2);
        if (!wav) std::abort();
        benchmark::DoNotOptimize(wav->data());
    });
}
BENCHMARK(BM_RunTimeTrackWav)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ExportTrackThroughIndex(benchmark::State& state) {
    const auto index = kelva_assets::source::index_install({disc().builder.root()}).value();
    Discard out;
    against_bare_read(state, [&] {
        if (!kelva_assets::disc::read_music_track(index, "music/02.wav", out)) std::abort();
    });
}
BENCHMARK(BM_ExportTrackThroughIndex)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PcmToWavCopy(benchmark::State& state) {
    const std::vector<std::uint8_t> pcm(disc().bytes(), 7);
    for (auto _ : state) {
        auto wav = kelva_media::pcm_to_wav(pcm, 44100, 2, 16);
        benchmark::DoNotOptimize(wav->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pcm.size()));
}
BENCHMARK(BM_PcmToWavCopy)->Unit(benchmark::kMillisecond);

}  // namespace
