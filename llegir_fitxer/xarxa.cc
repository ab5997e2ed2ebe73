#include "llegir_fitxer/xarxa.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace llegir_fitxer {
namespace {

// The matrix handle given to the reader: it keeps the edges instead of an
// N by N matrix, so that large networks cost only their edges.
struct recull_arestes {
  std::int32_t num_nodes = 0;
  std::set<std::pair<std::int32_t, std::int32_t>> vistes;  // (min, max)
  xarxa x;
};
using precull = recull_arestes*;

// The reader stores 1 at (a, b) and then at (b, a) for each edge line; the
// first of the two keeps the edge as the file wrote it.
precull posa(precull r, std::int32_t fila, std::int32_t columna,
             std::int32_t valor) {
  if (r == nullptr) throw std::out_of_range("no hi ha recull d'arestes");
  if (columna < 1 || columna > r->num_nodes)
    throw std::out_of_range("columna fora de la xarxa");
  if (fila < 1 || fila > r->num_nodes)
    throw std::out_of_range("fila fora de la xarxa");
  if (valor == 1 &&
      r->vistes.emplace(std::min(fila, columna), std::max(fila, columna))
          .second)
    r->x.arestes.push_back({fila, columna});
  return r;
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
  return std::move(recull.x);
}

}  // namespace llegir_fitxer
