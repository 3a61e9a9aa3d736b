// Typed reading and compact writing of a ~50 MB synthetic document.
//
// Target: compact writing at least 1.5 times as fast as typed reading of the
// same document, both measured in the same run. BM_JsonCompactWrite reports the
// ratio of the fastest read to the fastest write so far as `read_over_write`;
// with --benchmark_repetitions compare the medians of the two as well.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "base/json.hpp"
#include "base/json_record.hpp"

namespace json = kelva_base::json;
using json::field;

namespace {

struct Part {
    std::int32_t offset = 0;
    std::uint16_t frame = 0;
    std::optional<std::string> label;
};
struct Item {
    std::uint32_t id = 0;
    std::string name;
    std::array<float, 3> position{};
    std::vector<float> heights;
    std::vector<std::string> tags;
    std::vector<std::uint8_t> pixels;
    std::vector<Part> parts;
    bool visible = false;
};
struct Document {
    std::uint32_t version = 0;
    std::map<std::uint32_t, std::string> labels;
    std::vector<Item> items;
};

}  // namespace

template <>
struct json::Record<Part> {
    static constexpr std::string_view name = "Part";
    static constexpr auto fields =
        std::make_tuple(field("offset", &Part::offset), field("frame", &Part::frame), field("label", &Part::label));
};
template <>
struct json::Record<Item> {
    static constexpr std::string_view name = "Item";
    static constexpr auto fields =
        std::make_tuple(field("id", &Item::id), field("name", &Item::name), field("position", &Item::position),
                        field("heights", &Item::heights), field("tags", &Item::tags), field("pixels", &Item::pixels),
                        field("parts", &Item::parts), field("visible", &Item::visible));
};
template <>
struct json::Record<Document> {
    static constexpr std::string_view name = "Document";
    static constexpr auto fields = std::make_tuple(field("version", &Document::version), field("labels", &Document::labels),
                                                   field("items", &Document::items));
};

namespace {

Document make_document(std::size_t target_bytes) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> real(-5000.0f, 5000.0f);
    std::uniform_int_distribution<int> small(0, 255);
    Document d;
    d.version = 3;
    for (std::uint32_t i = 0; i < 100; ++i) d.labels[i * 7] = "label number " + std::to_string(i);
    std::size_t estimate = 0;
    std::uint32_t id = 0;
    while (estimate < target_bytes) {
        Item it;
        it.id = id++;
        it.name = "item_" + std::to_string(it.id) + "_with_a_longer_name";
        it.position = {real(rng), real(rng), real(rng)};
        for (int k = 0; k < 24; ++k) it.heights.push_back(real(rng));
        for (int k = 0; k < 4; ++k) it.tags.push_back("tag-" + std::to_string(small(rng)));
        for (int k = 0; k < 48; ++k) it.pixels.push_back(static_cast<std::uint8_t>(small(rng)));
        for (int k = 0; k < 3; ++k)
            it.parts.push_back(Part{small(rng) - 128, static_cast<std::uint16_t>(small(rng) * 100),
                                    k == 1 ? std::optional<std::string>("part") : std::nullopt});
        it.visible = (it.id & 1) != 0;
        estimate += 700;
        d.items.push_back(std::move(it));
    }
    return d;
}

// The fastest iteration of each side in this run, in seconds.
double fastest_read = 0;
double fastest_write = 0;

void keep_fastest(double& fastest, std::chrono::steady_clock::time_point start) {
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (fastest == 0 || took < fastest) fastest = took;
}

const std::string& document_text() {
    static const std::string text = json::to_compact(make_document(50u << 20));
    return text;
}

void BM_JsonTypedRead(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto doc = json::read_document<Document>(text);
        keep_fastest(fastest_read, start);
        if (!doc) state.SkipWithError(doc.error().text().c_str());
        benchmark::DoNotOptimize(doc);
        // Releasing the record is the caller's business, not reading.
        state.PauseTiming();
        { auto gone = std::move(doc); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["doc_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_JsonTypedRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_JsonCompactWrite(benchmark::State& state) {
    const std::string& text = document_text();
    static const Document doc = *json::read_document<Document>(text);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string out = json::to_compact(doc);
        keep_fastest(fastest_write, start);
        benchmark::DoNotOptimize(out);
        // As for reading: releasing the text is the caller's business, not writing.
        state.PauseTiming();
        if (out.size() != text.size()) state.SkipWithError("written text differs in size from the document");
        { auto gone = std::move(out); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    if (fastest_read > 0 && fastest_write > 0) state.counters["read_over_write"] = fastest_read / fastest_write;
}
BENCHMARK(BM_JsonCompactWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_JsonSkipValue(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        json::Reader r(text);
        bool ok = r.skip_value() && r.finish();
        if (!ok) state.SkipWithError("skip failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonSkipValue)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_JsonFreeValue(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        auto v = json::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonFreeValue)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
