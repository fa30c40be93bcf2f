// What the transfer benchmarks share: each transfer starts with no dirty pages
// of an earlier one waiting to be written (whichever client ran later would
// otherwise pay for the writeback), and reports its bytes or its failure.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace bench_transfer {

inline void Settle(benchmark::State &st) {
    st.PauseTiming();
    sync();
    st.ResumeTiming();
}

inline void Done(benchmark::State &st, bool ok, size_t bytes) {
    if (!ok) st.SkipWithError("transfer failed");
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(bytes));
}

} // namespace bench_transfer
