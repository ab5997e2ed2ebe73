// visualitza_xarxa: draws a network and the traffic of one run as a Graphviz
// graph. The network file is read by the program's own reader; the results
// file is checked row by row against the network; the DOT text is built in
// memory, and Graphviz, when asked for and installed, renders it.
//
// Thread safety: pure functions apart from executa_linia_ordres (reads and
// writes files, runs Graphviz).
#ifndef TOOLS_VISUALITZA_XARXA_LIB_H_
#define TOOLS_VISUALITZA_XARXA_LIB_H_

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "llegir_fitxer/xarxa.h"

namespace visualitza_xarxa {

// The network as the program loads it (llegir_fitxer/xarxa.h): N nodes and
// its edges in the order the file first names them, each undirected edge
// once; a self loop a a stays as it is.
using llegir_fitxer::xarxa;

// Reads the text of a network file called `nom` (the name the errors give).
// Throws base::error_programa with the reader's line on a bad file.
xarxa llegeix_xarxa(const std::string& nom, const std::string& contingut);

// One row of the results file.
struct fila_resultat {
  std::int64_t rang = 0;
  std::int64_t id = 0;
  std::int64_t mis_origen = 0;
  std::int64_t mis_intermediari = 0;
  std::int64_t mis_desti = 0;
  std::int64_t linia = 0;  // where the row stands in its file
};

// Reads the text of a results file called `nom` (headed by the report's
// kCapcaleraFitxer) for a network of `num_nodes` nodes from the file
// `nom_xarxa`. Gives the rows indexed by node: element
// k - 1 is node k. Throws base::error_programa, naming `nom` and the
// line, for a wrong header, a row that is not five non-negative integers, a
// node outside 1..num_nodes, a node twice, or a row count that differs from
// the node count.
std::vector<fila_resultat> llegeix_resultats(const std::string& nom,
                                             const std::string& contingut,
                                             std::int32_t num_nodes,
                                             const std::string& nom_xarxa);

// No row is longer: a longer line is refused as it is read.
inline constexpr std::size_t kMaxLiniaResultats = 4096;

// The same, read from `entrada` a block and a line at a time, so that the
// memory held is the rows' and one line's, whatever the file's size. A line
// longer than kMaxLiniaResultats characters is refused.
std::vector<fila_resultat> llegeix_resultats(
    const std::string& nom, llegir_fitxer::fitxer_entrada& entrada,
    std::int32_t num_nodes, const std::string& nom_xarxa);

// Checks that every row's rank is its node's degree in `x` (a self loop
// counts once), so that the results of another network with as many nodes
// are refused. Throws base::error_programa naming `nom` and the
// row's line.
void comprova_rangs(const xarxa& x, const std::vector<fila_resultat>& per_node,
                    const std::string& nom, const std::string& nom_xarxa);

// Above this many nodes a drawing is not legible.
inline constexpr std::int32_t kMaxNodesLlegibles = 300;

// The Graphviz layout program for a network of `num_nodes` nodes: neato up to
// kMaxNodesLlegibles, sfdp above.
std::string motor_per(std::int32_t num_nodes);

// The DOT text: an undirected graph with one circle per node, labelled with
// its number, whose area and fill colour grow linearly with the messages it
// passed on, from the smallest count to the largest; the edges as in `x`; and
// a legend node stating the scale. `titol` heads the drawing.
// REQUIRES: per_node.size() == x.num_nodes.
std::string escriu_dot(const xarxa& x,
                       const std::vector<fila_resultat>& per_node,
                       const std::string& titol);

// The arguments of `programa -Tformat -o sortida entrada`; names that begin
// with '-' are given as ./name so that they are not taken for options.
std::vector<std::string> arguments_graphviz(const std::string& format,
                                            const std::string& entrada,
                                            const std::string& sortida);

// The help text of --ajuda (also -h and --help): the usage line, what each
// argument is and the exit statuses.
std::string text_ajuda();

// The command line. Everything the program does is reached from here, so that
// tests run it in-process; `path` is the PATH value to look for Graphviz in.
// Returns the exit status: 0 done, 1 an input refused or a file not written,
// 2 bad usage, 3 the drawing could not be made (Graphviz missing or failing;
// the DOT file is written all the same).
int executa_linia_ordres(const std::vector<std::string>& args,
                         const std::string& path, std::ostream& sortida,
                         std::ostream& errors);

}  // namespace visualitza_xarxa

#endif  // TOOLS_VISUALITZA_XARXA_LIB_H_
