// The networks of a sweep: each file read once from disk and checked by the
// program's own reader, given a short unique name for its per-run files, and
// the program's error lines given back with the user's path in them.
//
// Thread safety: carrega_xarxa reads the file system; a camins_minims
// belongs to one thread; the rest are pure functions.
#ifndef TOOLS_EXPERIMENTA_XARXES_H_
#define TOOLS_EXPERIMENTA_XARXES_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "llegir_fitxer/xarxa.h"

namespace experimenta {

struct xarxa_carregada {
  // The CSV's `xarxa`: the file's path as the user gave it, or a generated
  // network's name ("barabasi-1000-3").
  std::string ruta;
  std::string fitxer;  // the file's path as given; empty when generated
  std::string nom;     // the stem of its per-run files, unique in the sweep
  // A generated network's text and edges. A file's are not kept: each run
  // reads the file again, a block at a time, and so do its shortest paths.
  std::string contingut;
  std::int32_t nodes = 0;
  std::size_t arestes = 0;
  std::vector<llegir_fitxer::aresta> llista_arestes;
  bool fallida = false;  // refused: no more runs on it
};

// The network file at `ruta` (relative to this process's folder), read and
// checked, its text not kept; `nom` is left empty. Throws base::error_programa with the
// program's own line for a file it would not open or would refuse.
xarxa_carregada carrega_xarxa(const std::string& ruta);

// The network that genera_xarxa would write for `familia`, `nodes`,
// `parametre` and `llavor`, named FAMILIA-NODES[-PARAMETRE]. Throws
// error_arguments naming --genera when the generator refuses them.
xarxa_carregada genera_xarxa(const std::string& familia, std::int32_t nodes,
                             const std::optional<std::string>& parametre,
                             std::uint64_t llavor);

// Gives each network its `nom`: the file name without its extension (a
// generated network's name), control characters as '_'; when networks of
// the sweep share one, the second and later get "_2", "_3"... skipping
// any that is some other network's stem.
void posa_noms(std::vector<xarxa_carregada>& xarxes);

// Shortest paths in hops on a network's edges (undirected), by a breadth-
// first search from each destination asked for, kept for the next runs.
// Its memory is bounded: past a budget of distances kept, it forgets them
// all and starts again.
class camins_minims {
 public:
  explicit camins_minims(const xarxa_carregada& x);
  // The hops of a shortest path from `origen` to `desti`; -1 when there is
  // none. REQUIRES: both in 1..nodes.
  std::int32_t distancia(std::int32_t origen, std::int32_t desti);

 private:
  std::int32_t nodes_;
  std::vector<std::int64_t> inici_;  // CSR: veins_[inici_[u-1]..inici_[u])
  std::vector<std::int32_t> veins_;
  std::map<std::int32_t, std::vector<std::int32_t>> per_desti_;
  std::size_t guardades_ = 0;
};

// The name the network is given inside a run; the program's error lines are
// given back with the user's path in its place.
inline constexpr char kNomXarxaInterna[] = "xarxa.net";

// The program's error line `motiu` with the user's path `ruta` in place of
// the name the network had inside the run.
std::string amb_ruta(const std::string& motiu, const std::string& ruta);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_XARXES_H_
