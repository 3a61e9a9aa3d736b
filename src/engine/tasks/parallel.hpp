#pragma once
// Data-parallel loops on oneTBB whose results keep the order of their inputs.
//
//   std::vector<Out> out = parallel_map(inputs, [](const In& x) { return convert(x); });
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace kelva_engine {

// Sets the stack size of oneTBB's worker threads. Workers keep the size they started with, so the
// program calls this once at start-up, before any parallel loop (its own or a direct oneTBB one).
void set_parallel_worker_stack_size(std::size_t bytes);

template <class In, class F>
auto parallel_map(std::span<const In> inputs, F f) {
    using Out = std::invoke_result_t<F&, const In&>;
    std::vector<std::optional<Out>> slots(inputs.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, inputs.size()), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i != r.end(); ++i) slots[i].emplace(f(inputs[i]));
    });
    std::vector<Out> out;
    out.reserve(inputs.size());
    for (auto& s : slots) out.push_back(std::move(*s));
    return out;
}

template <class In, class F>
auto parallel_map(const std::vector<In>& inputs, F f) {
    return parallel_map(std::span<const In>(inputs), std::move(f));
}

}  // namespace kelva_engine
