// Typed reading of a 20 MB HUD document (2000 inventory items, a 256-glyph font
// of 32 x 32 pixels, long labels), and its compact writing with the identity.
// Baseline of the same run: the untyped parse of the same text into a value
// tree. Target: typed reading at 300 MB/s or more on this machine, and not
// slower than the baseline.
#include <benchmark/benchmark.h>

#include <span>

#include "assets/hud/hud_records.hpp"
#include "base/digest.hpp"

namespace {

namespace hud = kelva_assets::hud;
namespace json = kelva_base::json;

const std::string& document() {
    static const std::string text = [] {
        hud::HudAsset h;
        for (int i = 0; i < 4000; ++i) h.labels["LABEL" + std::to_string(i)] = std::string(200, 'a' + i % 26);
        for (std::uint16_t n = 0; n < 2000; ++n) {
            hud::InventoryItem item;
            item.count = n;
            item.required_items = {n, std::uint16_t(n + 1), 7};
            item.add_items = {1, 2, 3, 4};
            item.use_script = "SCRIPT" + std::to_string(n);
            item.hand_model = "MODEL" + std::to_string(n);
            item.inventory_model = hud::Absent{};
            item.inventory_extents = std::array<std::int32_t, 3>{n, -n, 40000};
            item.description = std::string(300, 'd');
            h.inventory[n] = item;
            h.items.push_back(hud::HudItem{n, n, 1, {64, 48}, hud::Size{66, 50}, std::string("Item")});
        }
        for (int g = 0; g < 256; ++g) {
            kelva_text::bitmap_font::Glyph glyph{true, 32, 32, {1, -2}, {}};
            for (int p = 0; p < 32 * 32; ++p) glyph.pixels.push_back(static_cast<std::uint8_t>(p * 31 + g));
            h.font.glyphs.push_back(std::move(glyph));
        }
        std::string out;
        while (out.size() < 20'000'000) {
            h.font.glyphs.insert(h.font.glyphs.end(), h.font.glyphs.begin(), h.font.glyphs.begin() + 64);
            out = json::to_compact(h);
        }
        return out;
    }();
    return text;
}

void BM_HudTypedRead(benchmark::State& state) {
    const auto& text = document();
    for (auto _ : state) {
        auto doc = json::read_document<hud::HudAsset>(text);
        if (!doc) state.SkipWithError(doc.error().text().c_str());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HudTypedRead)->Unit(benchmark::kMillisecond);

void BM_BaselineUntypedParse(benchmark::State& state) {
    const auto& text = document();
    for (auto _ : state) {
        auto value = json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BaselineUntypedParse)->Unit(benchmark::kMillisecond);

void BM_HudWriteWithIdentity(benchmark::State& state) {
    const auto doc = json::read_document<hud::HudAsset>(document()).value();
    for (auto _ : state) {
        const std::string text = json::to_compact(doc);
        auto identity = kelva_base::blake3_hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        benchmark::DoNotOptimize(identity);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_HudWriteWithIdentity)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
