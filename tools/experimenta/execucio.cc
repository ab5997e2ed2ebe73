#include "tools/experimenta/execucio.h"

#include <chrono>
#include <sstream>
#include <streambuf>

#include "llegir_fitxer/fitxers.h"
#include "tools/experimenta/xarxes.h"
#include "trameliquorvand/informe.h"

namespace experimenta {
namespace {

// Throws away what a run writes when its text is not kept.
class sense_sortida : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Gives the run `fils` workers of the pool (0: one per processor the
// process may use). With one worker a run is a function of its network,
// protocol, message count and seed alone.
void aplica_fils(trameliquorvand::entorn& e, unsigned fils) {
  e.executor = trameliquorvand::tipus_executor::piscina;
  e.treballadors = fils;
}

}  // namespace

execucio executa_una(const std::string& xarxa, std::int32_t protocol,
                     std::int32_t missatges, std::uint64_t llavor,
                     unsigned fils, bool guarda_text) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa(kNomXarxaInterna, xarxa);
  // The answers, then the two key presses of the report.
  std::istringstream entrada(std::to_string(missatges) + "\n" +
                             std::to_string(protocol) + "\n" +
                             kNomXarxaInterna + "\na\nb\n");
  std::ostringstream consola, errors;
  sense_sortida buit;
  std::ostream descartada(&buit);
  execucio r;
  trameliquorvand::entorn e{
      .entrada = entrada,
      .sortida = guarda_text ? static_cast<std::ostream&>(consola) : descartada,
      .errors = errors,
      .llavor = llavor,
      .fitxers = fitxers};
  e.resum = &r.resum;
  aplica_fils(e, fils);
  const auto inici = std::chrono::steady_clock::now();
  trameliquorvand::executar(e);
  r.segons =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inici)
          .count();
  if (guarda_text) {
    r.consola = std::move(consola).str();
    r.resultats = fitxers.contingut(trameliquorvand::kFitxerResultats);
  }
  return r;
}

}  // namespace experimenta
