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

#include "trameliquorvand/simula.h"

namespace experimenta {

struct execucio {
  trameliquorvand::resum_execucio resum;
  double segons = 0.0;
  std::string consola;                   // the console text, when kept
  std::optional<std::string> resultats;  // resultats.txt, when kept and made
};

// Runs one simulation (trameliquorvand::simula) on the network text `xarxa`
// (named kNomXarxaInterna inside the run) with `fils` workers of the pool
// (0: one per processor the process may use; with one, the run is a
// function of its network, protocol, message count and seed alone). The
// outcome's `motiu` comes as the console program prints it, made visible.
// Only when `guarda_text`, keeps the text the console program would have
// shown for the same answers and seed (banner and questions, the run's own
// console, the report) and, after a report, the resultats.txt it would have
// written.
execucio executa_una(const std::string& xarxa, std::int32_t protocol,
                     std::int32_t missatges, std::uint64_t llavor,
                     unsigned fils, bool guarda_text);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_EXECUCIO_H_
