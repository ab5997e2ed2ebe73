// Network generator behind the genera_xarxa tool: builds the edge list of a
// graph of one of the usual families (ring, grid, star, complete, random
// regular, Erdos-Renyi, Barabasi-Albert) and writes it as a network file.
// Thread safety: no global state, so the functions may run concurrently; a
// single generador_aleatori must not be used by two threads at once.
#ifndef TOOLS_GENERA_XARXA_LIB_H_
#define TOOLS_GENERA_XARXA_LIB_H_

#include <compare>
#include <functional>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/splitmix64.h"
#include "llegir_fitxer/xarxa.h"

namespace generador_xarxes {

// Limits that keep a mistyped argument from exhausting memory or disk.
// A Barabasi-Albert network of 10^8 nodes and m = 3 fits.
inline constexpr int max_nodes = 100'000'000;
inline constexpr std::int64_t max_arestes = 300'000'000;

// A generated network: node count and its edges, each u < v, sorted and
// without repeats.
using llegir_fitxer::aresta;
using llegir_fitxer::xarxa;

// Bad input, tagged with the command-line argument at fault ("NODES",
// "PARAMETRE", "--llavor"...). what() is "ARGUMENT: explanation".
class error_arguments : public std::runtime_error {
 public:
  error_arguments(std::string argument, const std::string& explicacio);
  const std::string& argument() const { return argument_; }

 private:
  std::string argument_;
};

// SplitMix64 (base/splitmix64.h): small, fast, and its stream is fixed by its
// definition, so a seed gives the same network with any compiler or standard
// library.
class generador_aleatori {
 public:
  explicit generador_aleatori(std::uint64_t llavor) : estat_(llavor) {}
  std::uint64_t seguent() { return estat_.seguent(); }
  // Uniform integer in [0, n), n > 0, without modulo bias.
  std::uint64_t en_rang(std::uint64_t n);
  // Uniform real in the open interval (0, 1).
  double uniforme_obert();

 private:
  base::splitmix64 estat_;
};

// Natural logarithm of x > 0 computed with frexp and + - * / only, whose
// IEEE-754 results do not depend on the C library.
double logaritme_natural(double x);

// Family generators. Each one checks its arguments and throws
// error_arguments naming NODES or PARAMETRE when they do not fit.
xarxa genera_anell(int nodes);
xarxa genera_malla(int nodes, int columnes);
xarxa genera_estrella(int nodes, int centre);
xarxa genera_completa(int nodes);
xarxa genera_regular(int nodes, int grau, std::uint64_t llavor);
xarxa genera_erdos(int nodes, double grau_mitja, std::uint64_t llavor);
xarxa genera_barabasi(int nodes, int arestes_per_node, std::uint64_t llavor);

// A network's edges by their smaller end, in the file's order: node u's
// larger ends are majors[inici[u - 1] .. inici[u]), ascending. 4 bytes an
// edge, and its file is written from it a block at a time
// (escriu_per_blocs), never held whole.
struct xarxa_per_nodes {
  int nodes = 0;
  std::vector<std::int64_t> inici;  // nodes + 1 offsets
  std::vector<std::int32_t> majors;
};

// genera_barabasi's network, by smaller end. Besides the result it holds,
// while it draws, the list of edge ends (2 m N ids of 4 bytes: 2.4 GB for
// 10^8 nodes and m = 3) and a mark per node.
xarxa_per_nodes genera_barabasi_per_nodes(int nodes, int arestes_per_node,
                                          std::uint64_t llavor);

// Writes the network file of `x` (the same bytes as escriu_xarxa on its
// edges) in blocks of about 64 KiB, each handed to `bloc`, which returns
// false to stop the writing there.
void escriu_per_blocs(const xarxa_per_nodes& x,
                      const std::function<bool(std::string_view)>& bloc);
// The same for a network held as its edge list.
void escriu_per_blocs(const xarxa& x,
                      const std::function<bool(std::string_view)>& bloc);

// The writer of the network file format (llegir_fitxer/xarxa.h).
using llegir_fitxer::escriu_xarxa;

// A parsed command line: genera_xarxa FAMILIA NODES [PARAMETRE]
// [--llavor S] [-o FITXER].
struct ordre {
  bool ajuda = false;
  std::string familia;
  int nodes = 0;
  std::optional<std::string> parametre;
  std::uint64_t llavor = 1;
  std::string fitxer_sortida;  // empty: standard output
};

// Parses the arguments after the program name; throws error_arguments.
ordre analitza_arguments(const std::vector<std::string_view>& arguments);

// Reads the family's parameter and runs its generator; throws
// error_arguments.
xarxa genera(const ordre& o);

// genera(o) for the family barabasi, by smaller end.
// REQUIRES: o.familia is "barabasi".
xarxa_per_nodes genera_barabasi_per_nodes(const ordre& o);

// Usage text shown by --ajuda.
std::string text_ajuda();

}  // namespace generador_xarxes

#endif  // TOOLS_GENERA_XARXA_LIB_H_
