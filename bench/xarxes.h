// Networks for the benchmarks, as the program's network file text.
#ifndef BENCH_XARXES_H_
#define BENCH_XARXES_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct xarxa {
  int nodes = 0;
  std::vector<std::pair<int, int>> arestes;  // u < v, numbered from 1
};

// A random `grau`-regular network (nodes * grau must be even).
xarxa regular(int nodes, int grau, std::uint64_t llavor);
// Barabasi-Albert: each node after the first ones joins `m` earlier ones.
xarxa barabasi(int nodes, int m, std::uint64_t llavor);
// A ring 1 - 2 - ... - n - 1.
xarxa anell(int nodes);
// Nodes and no edge.
xarxa sense_arestes(int nodes);

// The network file: "*Vertices N", N node lines, "*Edges", one line per edge.
std::string text(const xarxa& x);

// Which generator made the random families: "tools/genera_xarxa_lib" or
// "bench/xarxes.cc".
const char* generador();

}  // namespace bench

#endif  // BENCH_XARXES_H_
