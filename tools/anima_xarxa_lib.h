// anima_xarxa: runs one seeded simulation in-process with its hops recorded,
// lays the network out with Graphviz and writes one self-contained HTML page
// that replays the run hop by hop (inline SVG and a script of its own, no
// external address).
//
// Thread safety: enregistrador may be called from any number of threads at
// once; everything else is a pure function, apart from disposa (runs Graphviz
// and uses a temporary folder) and executa_linia_ordres (reads and writes
// files).
#ifndef TOOLS_ANIMA_XARXA_LIB_H_
#define TOOLS_ANIMA_XARXA_LIB_H_

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/sincronitzacio.h"
#include "tools/visualitza_xarxa_lib.h"
#include "trameliquorvand/registre_salts.h"
#include "trameliquorvand/simula.h"

namespace anima_xarxa {

using visualitza_xarxa::fila_resultat;
using visualitza_xarxa::xarxa;

// What a browser animates smoothly. Above these the tool refuses, naming the
// limit: a page of more nodes, hops or moving messages would stutter.
inline constexpr std::int32_t kMaxNodes = 2000;
inline constexpr std::int64_t kMaxMissatges = 5000;
inline constexpr std::int64_t kMaxSalts = 200000;  // hand-offs + deliveries

// One recorded event of the run: a hand-off from `de` to `a`, or the delivery
// at `de` (then `a` == `de`), with what the node at `de` counted for it, as
// the run reported it (trameliquorvand::salt_registrat).
struct salt {
  std::int32_t missatge = 0;
  std::int32_t de = 0;
  std::int32_t a = 0;
  bool lliurat = false;
  bool origen = false;  // counted as originated (MIS ORIGEN)
  bool passa = false;   // counted as passed on (MIS INTERMEDIARI)
  friend bool operator==(const salt&, const salt&) = default;
};

// Keeps the first `maxim` events in the order the agents report them and
// counts all of them, so that a run past the limit costs no memory for it.
class enregistrador : public trameliquorvand::registre_salts {
 public:
  explicit enregistrador(std::int64_t maxim) : maxim_(maxim) {}

  void salt(const trameliquorvand::salt_registrat& s) override
      EXCLUDES(mutex_);

  std::vector<anima_xarxa::salt> salts() const EXCLUDES(mutex_);
  std::int64_t total() const EXCLUDES(mutex_);

 private:
  const std::int64_t maxim_;
  mutable base::mutex mutex_;
  std::vector<anima_xarxa::salt> salts_ GUARDED_BY(mutex_);
  std::int64_t total_ GUARDED_BY(mutex_) = 0;
};

// The command line, once checked.
struct opcions {
  std::string xarxa;
  std::int32_t protocol = 0;
  std::int64_t missatges = 0;
  std::uint64_t llavor = 1;
  std::string pagina;
  std::optional<std::string> resultats;
  bool ajuda = false;
};

inline constexpr char kUs[] =
    "us: anima_xarxa XARXA.net --protocol P --missatges M [--llavor S] "
    "-o PAGINA.html [--resultats FITXER]";

// Parses the arguments after the program's name. Throws base::error_programa
// with one line naming the argument at fault and what was expected.
opcions llegeix_arguments(const std::vector<std::string>& args);

// One run of the simulation (trameliquorvand::simula) on the network text
// `contingut`, on one worker of the pool (so the same arguments give the
// same run), with its hops recorded (at most `maxim_salts` kept).
struct simulacio {
  trameliquorvand::resum_execucio resum;
  std::string error;  // not ok: resum.motiu made one line of plain text
  std::vector<salt> salts;
  std::int64_t total_salts = 0;
  std::string resultats;  // ok: resultats.txt's text
};
simulacio simula(const std::string& contingut, std::int32_t protocol,
                 std::int64_t missatges, std::uint64_t llavor,
                 std::int64_t maxim_salts);

// The summary the page shows at the end of the replay, from the run's
// outcome: the report's figures, one "LABEL: value" line each (messages
// generated, circulating, received, largest and average distance, the last
// labelled as the protocol's report labels it).
// REQUIRES: protocol is a protocol (trameliquorvand::protocol_de).
std::vector<std::string> xifres_resum(const trameliquorvand::resum_execucio& r,
                                      std::int32_t protocol);

// Each node's counters after the events `salts` (element k - 1 is node k),
// by what each event says it counted.
// REQUIRES: every event's nodes are in 1..num_nodes.
struct comptadors {
  std::int64_t origen = 0;
  std::int64_t intermediari = 0;
  std::int64_t desti = 0;
  friend bool operator==(const comptadors&, const comptadors&) = default;
};
std::vector<comptadors> comptadors_finals(const std::vector<salt>& salts,
                                          std::int32_t num_nodes);

// The summary figures that the hops give: messages, received, circulating,
// the largest distance and the average as the report writes it (what the
// page's script works out at each step; the tool checks them against the
// run's own summary).
struct resum {
  std::int64_t generats = 0;
  std::int64_t circulant = 0;
  std::int64_t rebuts = 0;
  std::int64_t distancia_maxima = 0;
  std::string distancia_mitjana;  // as the report writes it, blanks trimmed
};
resum resumeix(const std::vector<salt>& salts, std::int64_t missatges);

// Node centres in page pixels (y downwards) and the drawing's size.
struct disposicio {
  std::vector<double> x, y;  // element k - 1 is node k
  double amplada = 0, alcada = 0;
};

// The DOT text handed to Graphviz for the layout: circles of one size, the
// edges of `x`, a fixed start so that the layout is the same every time.
std::string dot_disposicio(const xarxa& x);

// Reads Graphviz's -Tplain output for a network of `num_nodes` nodes. Throws
// base::error_programa when a node is missing or a line is malformed.
disposicio llegeix_plain(const std::string& text, std::int32_t num_nodes);

// No temporary folder for Graphviz (TMPDIR names no usable folder): the
// page cannot be made, though Graphviz may be there.
class error_carpeta_temporal : public base::error_programa {
 public:
  using base::error_programa::error_programa;
};

// Lays `x` out with neato (up to visualitza_xarxa::kMaxNodesLlegibles nodes)
// or sfdp (above), found in the folders of `path`. Throws
// base::error_programa when the program is missing or fails, and
// error_carpeta_temporal when there is no temporary folder. Graphviz and the
// temporary folder are registered with llegir_fitxer/neteja.h, so SIGINT,
// SIGTERM or SIGHUP stops the one and removes the other.
disposicio disposa(const xarxa& x, const std::string& path);

// Text and attribute values escaped for HTML: & < > " ' as references.
std::string escapa_html(std::string_view text);

struct dades_pagina {
  std::string titol;  // from outside input: escaped on the page
  anima_xarxa::xarxa xarxa;
  disposicio lloc;
  std::int32_t protocol = 0;
  std::int64_t missatges = 0;
  std::uint64_t llavor = 0;
  std::vector<salt> salts;
  std::vector<fila_resultat> files;  // resultats.txt's rows, in file order
  std::vector<std::string> resum;    // xifres_resum's lines
};

// The whole page. The same data give the same bytes.
// REQUIRES: d.protocol is a protocol (trameliquorvand::protocol_de), the
// events' nodes are in 1..d.xarxa.nodes and d.lloc places every node.
std::string escriu_pagina(const dades_pagina& d);

// The command line; `path` is the PATH value to look for Graphviz in.
// Returns 0 done, 1 an input refused, a limit passed, a file not written,
// an output that is the input or the other output, no temporary folder
// (TMPDIR) or recorded hops that do not give the run's table or summary
// (never expected), 2 bad arguments, 3 the layout could not be made
// (Graphviz missing or failing). Each failure is one line on `errors`.
// Both outputs are checked and begun before the run and put in place only
// once both are written whole.
int executa_linia_ordres(const std::vector<std::string>& args,
                         const std::string& path, std::ostream& sortida,
                         std::ostream& errors);

}  // namespace anima_xarxa

#endif  // TOOLS_ANIMA_XARXA_LIB_H_
