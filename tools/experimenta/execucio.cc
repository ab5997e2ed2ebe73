#include "tools/experimenta/execucio.h"

#include <chrono>
#include <sstream>
#include <utility>

#include "base/error.h"
#include "llegir_fitxer/fitxers.h"
#include "tools/experimenta/xarxes.h"
#include "trameliquorvand/dialeg.h"
#include "trameliquorvand/informe.h"
#include "trameliquorvand/simula.h"

namespace experimenta {

using trameliquorvand::resum_execucio;

execucio executa_una(const std::string& xarxa, std::int32_t protocol,
                     std::int32_t missatges, std::uint64_t llavor,
                     unsigned fils, bool guarda_text) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa(kNomXarxaInterna, xarxa);
  std::ostringstream consola;
  trameliquorvand::parametres_simulacio p{.fitxers = fitxers,
                                          .xarxa = kNomXarxaInterna,
                                          .protocol = protocol,
                                          .num_missatges = missatges,
                                          .llavor = llavor};
  // `fils` workers of the pool (0: one per processor the process may use).
  p.executor = trameliquorvand::tipus_executor::piscina;
  p.treballadors = fils;
  if (guarda_text) {
    // What the console program shows before a run, its answers typed on
    // the keyboard (so not in its output).
    consola << trameliquorvand::text_preguntes();
    p.consola = &consola;
  }
  execucio r;
  const auto inici = std::chrono::steady_clock::now();
  r.resum = trameliquorvand::simula(p);
  r.segons =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inici)
          .count();
  // The error line as the console program prints it: one line of plain
  // text.
  r.resum.motiu = base::visible(r.resum.motiu);
  const bool informe = r.resum.resultat == resum_execucio::estat::ok &&
                       r.resum.node_darrer != 0;
  if (guarda_text) {
    // The report and its file as the console program writes them after
    // its last delivery; its key waits take no time here.
    if (informe) {
      trameliquorvand::escriu_informe(r.resum, protocol, consola, [] {});
      r.resultats = trameliquorvand::text_resultats(r.resum.nodes);
    }
    r.consola = std::move(consola).str();
  }
  return r;
}

}  // namespace experimenta
