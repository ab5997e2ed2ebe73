// The trip of one cache line between two processors: two threads, pinned one
// to each, pass a line back and forth. On a virtual machine the figure
// changes as the host moves the virtual processors (the same pair of
// processors measured 48 ns and 230 ns a few seconds apart), and every hand-off
// between agents on two processors pays it at least twice, so the benchmarks
// print it beside the figures it explains.
//
// Thread safety: each call starts and joins its own thread; the calling
// thread's affinity is the same on return.
#ifndef BENCH_LINIA_H_
#define BENCH_LINIA_H_

#include <optional>
#include <utility>

namespace bench {

// The first two processors this process may run on, if it may run on two.
std::optional<std::pair<int, int>> dos_processadors();

// Nanoseconds for the line to go once from processor a to processor b or
// back: the median over 5 rounds of `viatges` round trips each.
double viatge_linia_ns(int a, int b, int viatges = 100'000);

}  // namespace bench

#endif  // BENCH_LINIA_H_
