// One run of a sweep: the whole program in-process on a network's text,
// seeded, with its summary, its time and, when asked, its console text,
// its results file and the record of each message.
//
// Thread safety: executa_una may run in several threads at once, each with
// its own console stream; a registre_missatges is told its run's hops by
// the run's agents, from their threads, under its lock.
#ifndef TOOLS_EXPERIMENTA_EXECUCIO_H_
#define TOOLS_EXPERIMENTA_EXECUCIO_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/sincronitzacio.h"
#include "trameliquorvand/registre_salts.h"
#include "trameliquorvand/simula.h"

namespace experimenta {

// What became of one message of a run.
struct desti_missatge {
  std::int32_t origen = 0;
  std::int32_t desti = 0;
  bool lliurat = false;     // otherwise lost at the hop limit
  std::int64_t salts = 0;   // the hand-offs it made
};

// The end of each message of a run: delivered or lost, and the hand-offs
// it made, from the delivery's or the loss's event (the hand-offs' own are
// not needed). Owner: the run; its agents (and, spread over processes, the
// link that brings the others' ends) call salt(), which locks mutex_.
class registre_missatges : public trameliquorvand::registre_salts {
 public:
  explicit registre_missatges(std::int32_t missatges);
  void salt(const trameliquorvand::salt_registrat& s) override
      EXCLUDES(mutex_);
  // Once the run has ended: per message, in the order generated, with the
  // sources and destinations of `rutes`. REQUIRES: rutes.size() equals the
  // messages given to the constructor.
  std::vector<desti_missatge> missatges(
      const std::vector<trameliquorvand::resum_execucio::ruta>& rutes) const
      EXCLUDES(mutex_);

 private:
  mutable base::mutex mutex_;
  std::vector<std::int64_t> salts_ GUARDED_BY(mutex_);
  std::vector<char> lliurat_ GUARDED_BY(mutex_);
};

struct opcions_execucio {
  unsigned fils = 1;              // workers of the pool (0: every processor)
  std::int64_t limit_salts = 0;   // 0: no hop limit
  // When set, the text the console program would have shown for the same
  // answers and seed (banner and questions, the run's own console, the
  // report) goes there as the run makes it, and the results file is kept.
  std::ostream* consola = nullptr;
  bool per_missatge = false;      // keep each message's record
  // When set, the run is spread over the processes it stands for
  // (parametres_simulacio::repartit); the caller's, for this run only.
  trameliquorvand::repartiment* repartit = nullptr;
};

struct execucio {
  trameliquorvand::resum_execucio resum;
  double segons = 0.0;
  std::optional<std::string> resultats;  // resultats.txt, when kept and made
  std::vector<desti_missatge> missatges;  // when asked for and run
};

// Where a run reads its network: a file on disk, which the run's reader
// takes a block at a time (it is never held whole), or a text in memory,
// which is read where it is, with no copy.
struct font_xarxa {
  std::string fitxer;     // the path on disk; empty: `text`
  std::string_view text;  // when no file; must outlive the run
};

// Runs one simulation (trameliquorvand::simula) on the network from `font`
// (named kNomXarxaInterna inside the run). With one worker the run is a
// function of its network, protocol, message count, seed and hop limit
// alone. The outcome's `motiu` comes as the console program prints it,
// made visible.
execucio executa_una(const font_xarxa& font, std::int32_t protocol,
                     std::int32_t missatges, std::uint64_t llavor,
                     const opcions_execucio& o);

// The same on the network text `xarxa`.
inline execucio executa_una(const std::string& xarxa, std::int32_t protocol,
                            std::int32_t missatges, std::uint64_t llavor,
                            const opcions_execucio& o) {
  return executa_una(font_xarxa{.fitxer = {}, .text = xarxa}, protocol,
                     missatges, llavor, o);
}

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_EXECUCIO_H_
