// A network as a list of edges, with its writer and its reader: the one
// network type of the program's tools, tests and benchmarks. The reader is
// the program's own (llegir_fitxer.h), with its checks and error lines; the
// writer writes what the reader reads.
//
// Thread safety: the functions hold no state.
#ifndef LLEGIR_FITXER_XARXA_H_
#define LLEGIR_FITXER_XARXA_H_

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/llegir_fitxer.h"

namespace llegir_fitxer {

// An undirected edge between nodes u and v, numbered from 1.
struct aresta {
  std::int32_t u = 0;
  std::int32_t v = 0;
  auto operator<=>(const aresta&) const = default;
};

// A network: its node count and its edges.
struct xarxa {
  std::int32_t nodes = 0;
  std::vector<aresta> arestes;
};

// Writes `x` as a network file: "*Vertices N", one line 'k "k"' per node,
// "*Edges", then one "u v" line per edge in the order of x.arestes (any
// edges: self loops and repeats are written as they are).
void escriu_xarxa(std::ostream& sortida, const xarxa& x);
std::string text_xarxa(const xarxa& x);

// Reads the network file `nom` through `fitxers`, echoing nothing: its
// edges in the order the file first names them, each undirected edge once
// (a b and b a, or a line repeated, is one edge), a self loop a a as it is.
// Throws base::error_programa with the reader's line on a bad file.
xarxa llegeix_xarxa(sistema_fitxers& fitxers, const nom_fitxer& nom);

}  // namespace llegir_fitxer

#endif  // LLEGIR_FITXER_XARXA_H_
