// One run of a sweep: the whole program in-process on a network's text,
// seeded, with its summary, its time and, when asked, its console text and
// results file.
//
// Thread safety: executa_una may run in several threads at once.
#ifndef TOOLS_EXPERIMENTA_EXECUCIO_H_
#define TOOLS_EXPERIMENTA_EXECUCIO_H_

#include <cstdint>
#include <optional>
#include <string>

#include "trameliquorvand/trameliquorvand.h"

namespace experimenta {

struct execucio {
  trameliquorvand::resum_execucio resum;
  double segons = 0.0;
  std::string consola;                   // the console text, when kept
  std::optional<std::string> resultats;  // resultats.txt, when kept and made
};

// Runs the program once on the network text `xarxa` (named
// kNomXarxaInterna inside the run) with `fils` workers of the pool (0: one
// per processor the process may use; with one, the run is a function of its
// network, protocol, message count and seed alone). Keeps the console text
// and resultats.txt only when `guarda_text`.
execucio executa_una(const std::string& xarxa, std::int32_t protocol,
                     std::int32_t missatges, std::uint64_t llavor,
                     unsigned fils, bool guarda_text);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_EXECUCIO_H_
