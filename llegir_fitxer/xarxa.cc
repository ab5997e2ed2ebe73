#include "llegir_fitxer/xarxa.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace llegir_fitxer {
namespace {

// The matrix handle given to the reader: it keeps the edges instead of an
// N by N matrix, so that large networks cost only their edges.
struct recull_arestes {
  std::int32_t num_nodes = 0;
  xarxa x;  // every edge stored, repeats included, until treu_repetides
};
using precull = recull_arestes*;

// An undirected edge as one number: (min, max).
std::uint64_t clau(const aresta& a) {
  const auto u = static_cast<std::uint32_t>(std::min(a.u, a.v));
  const auto v = static_cast<std::uint32_t>(std::max(a.u, a.v));
  return (std::uint64_t{u} << 32) | v;
}

// The reader stores 1 at (a, b) and then at (b, a) for each edge line; the
// first of the two keeps the edge as the file wrote it. The second, the
// same edge as the one stored just before, is left out here; any other
// repeat goes in and treu_repetides drops it.
precull posa(precull r, std::int32_t fila, std::int32_t columna,
             std::int32_t valor) {
  if (r == nullptr) throw std::out_of_range("no hi ha recull d'arestes");
  if (columna < 1 || columna > r->num_nodes)
    throw std::out_of_range("columna fora de la xarxa");
  if (fila < 1 || fila > r->num_nodes)
    throw std::out_of_range("fila fora de la xarxa");
  if (valor != 1) return r;
  const aresta a{fila, columna};
  std::vector<aresta>& v = r->x.arestes;
  if (v.empty() || clau(v.back()) != clau(a)) v.push_back(a);
  return r;
}

// Keeps the first of each undirected edge, in the order stored. A sort of
// the edges' numbers finds whether any repeats (8 bytes an edge, where a
// tree of the edges seen took 48 and most of the read's time); only then
// are the repeats found with their places.
void treu_repetides(std::vector<aresta>& arestes) {
  {
    std::vector<std::uint64_t> claus;
    claus.reserve(arestes.size());
    for (const aresta& a : arestes) claus.push_back(clau(a));
    std::sort(claus.begin(), claus.end());
    if (std::adjacent_find(claus.begin(), claus.end()) == claus.end()) return;
  }
  std::vector<std::pair<std::uint64_t, std::size_t>> llocs;
  llocs.reserve(arestes.size());
  for (std::size_t k = 0; k < arestes.size(); ++k)
    llocs.emplace_back(clau(arestes[k]), k);
  std::sort(llocs.begin(), llocs.end());
  std::vector<bool> repetida(arestes.size(), false);
  for (std::size_t k = 1; k < llocs.size(); ++k)
    if (llocs[k].first == llocs[k - 1].first) repetida[llocs[k].second] = true;
  std::size_t n = 0;
  for (std::size_t k = 0; k < arestes.size(); ++k)
    if (!repetida[k]) arestes[n++] = arestes[k];
  arestes.resize(n);
}

}  // namespace

void escriu_xarxa(std::ostream& sortida, const xarxa& x) {
  // Built in a buffer with to_chars and written in blocks: a formatted
  // stream write per number is several times slower on large networks.
  constexpr std::size_t bloc = 1 << 16;
  std::string memoria;
  memoria.reserve(bloc + 64);
  auto afegeix = [&memoria](std::int32_t n) {
    char xifres[16];
    const auto r = std::to_chars(xifres, xifres + sizeof xifres, n);
    memoria.append(xifres, r.ptr);
  };
  auto buida_si_cal = [&] {
    if (memoria.size() >= bloc) {
      sortida.write(memoria.data(),
                    static_cast<std::streamsize>(memoria.size()));
      memoria.clear();
    }
  };
  memoria += "*Vertices ";
  afegeix(x.nodes);
  memoria += '\n';
  for (std::int32_t k = 1; k <= x.nodes; ++k) {
    afegeix(k);
    memoria += " \"";
    afegeix(k);
    memoria += "\"\n";
    buida_si_cal();
  }
  memoria += "*Edges\n";
  for (const aresta& a : x.arestes) {
    afegeix(a.u);
    memoria += ' ';
    afegeix(a.v);
    memoria += '\n';
    buida_si_cal();
  }
  sortida.write(memoria.data(), static_cast<std::streamsize>(memoria.size()));
}

std::string text_xarxa(const xarxa& x) {
  std::ostringstream s;
  escriu_xarxa(s, x);
  return std::move(s).str();
}

xarxa llegeix_xarxa(sistema_fitxers& fitxers, const nom_fitxer& nom) {
  std::ostream sense_eco(nullptr);  // takes the echo and formats nothing
  llegir_fitxer<precull, posa> lector(fitxers, sense_eco);
  recull_arestes recull;
  recull.num_nodes = lector.llegir_num_nodes(nom);
  recull.x.nodes = recull.num_nodes;
  precull p = &recull;
  lector.llegir(p, nom);
  treu_repetides(recull.x.arestes);
  return std::move(recull.x);
}

}  // namespace llegir_fitxer
