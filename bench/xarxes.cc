/*
 * Builds the benchmark networks as edge lists and renders them as network file text. A build flag
 * picks where the random families come from: the shared generator library, whose result de_lib
 * copies over, or the fallback here, driven by sm64. In the fallback the seed alone fixes the
 * sequence of draws, so equal arguments give equal networks. The ring and the edgeless network use
 * no randomness.
 */
#include "bench/xarxes.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#ifdef BENCH_AMB_GENERA_XARXA
#include "tools/genera_xarxa_lib.h"
#endif

namespace bench {
namespace {

#ifdef BENCH_AMB_GENERA_XARXA
xarxa de_lib(const generador_xarxes::xarxa& g) {
  xarxa x;
  x.nodes = g.nodes;
  x.arestes.reserve(g.arestes.size());
  for (const auto& a : g.arestes) x.arestes.emplace_back(a.u, a.v);
  return x;
}
#else
// SplitMix64, enough for test networks.
struct sm64 {
  std::uint64_t s;
  std::uint64_t seguent() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Gives 0..n-1 by remainder, so n must be positive.
  int fins(int n) { return static_cast<int>(seguent() % static_cast<std::uint64_t>(n)); }
};
#endif

}  // namespace

xarxa regular(int nodes, int grau, std::uint64_t llavor) {
#ifdef BENCH_AMB_GENERA_XARXA
  return de_lib(generador_xarxes::genera_regular(nodes, grau, llavor));
#else
  // Pairing model, restarted until the pairing is simple.
  sm64 g{llavor};
  // Each failed attempt draws on from the same generator state, so the retry differs. The loop
  // ends only when a simple pairing turns up, so grau must be below nodes.
  for (;;) {
    std::vector<int> punts;
    for (int v = 1; v <= nodes; ++v)
      for (int k = 0; k < grau; ++k) punts.push_back(v);
    // Fisher-Yates shuffle: position i-1 swaps with one in 0..i-1.
    for (std::size_t i = punts.size(); i > 1; --i)
      std::swap(punts[i - 1], punts[static_cast<std::size_t>(g.fins(static_cast<int>(i)))]);
    std::set<std::pair<int, int>> vistes;
    bool ok = true;
    for (std::size_t i = 0; ok && i + 1 < punts.size(); i += 2) {
      int u = std::min(punts[i], punts[i + 1]), v = std::max(punts[i], punts[i + 1]);
      // Rejects a self-loop or a repeated edge; the min/max order makes 3-1 and 1-3 the same key.
      ok = u != v && vistes.emplace(u, v).second;
    }
    if (ok) return {nodes, {vistes.begin(), vistes.end()}};
  }
#endif
}

xarxa barabasi(int nodes, int m, std::uint64_t llavor) {
#ifdef BENCH_AMB_GENERA_XARXA
  return de_lib(generador_xarxes::genera_barabasi(nodes, m, llavor));
#else
  sm64 g{llavor};
  std::set<std::pair<int, int>> arestes;
  // A uniform draw from this list picks a node in proportion to its degree. With m = 2 the
  // starting triangle leaves six entries, two for each of nodes 1 to 3.
  std::vector<int> extrems;  // each node once per edge end
  for (int u = 1; u <= m + 1; ++u)
    for (int v = u + 1; v <= m + 1; ++v) {
      arestes.emplace(u, v);
      extrems.push_back(u);
      extrems.push_back(v);
    }
  for (int v = m + 2; v <= nodes; ++v) {
    // The set makes the m targets distinct by redrawing repeats. v enters extrems only afterwards,
    // so it cannot pick itself.
    std::set<int> triats;
    while (static_cast<int>(triats.size()) < m)
      triats.insert(extrems[static_cast<std::size_t>(g.fins(static_cast<int>(extrems.size())))]);
    for (int u : triats) {
      arestes.emplace(u, v);
      extrems.push_back(u);
      extrems.push_back(v);
    }
  }
  return {nodes, {arestes.begin(), arestes.end()}};
#endif
}

xarxa anell(int nodes) {
  xarxa x{nodes, {}};
  for (int v = 1; v < nodes; ++v) x.arestes.emplace_back(v, v + 1);
  // With two nodes the closing edge would repeat 1-2, and with one it would join node 1 to itself.
  if (nodes > 2) x.arestes.emplace_back(1, nodes);
  return x;
}

xarxa sense_arestes(int nodes) { return {nodes, {}}; }

std::string text(const xarxa& x) {
  std::string s = "*Vertices " + std::to_string(x.nodes) + "\n";
  for (int k = 1; k <= x.nodes; ++k)
    s += std::to_string(k) + " \"" + std::to_string(k) + "\"\n";
  s += "*Edges\n";
  for (auto [u, v] : x.arestes)
    s += std::to_string(u) + " " + std::to_string(v) + "\n";
  return s;
}

const char* generador() {
#ifdef BENCH_AMB_GENERA_XARXA
  return "tools/genera_xarxa_lib";
#else
  return "bench/xarxes.cc";
#endif
}

}  // namespace bench
