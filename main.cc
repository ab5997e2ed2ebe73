// The console program: wires standard input and output, the seed (the time
// of day, or --llavor S), and the working directory, then runs.
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/neteja.h"
#include "random/random.h"
#include "trameliquorvand/opcions.h"
#include "trameliquorvand/proces.h"
#include "trameliquorvand/trameliquorvand.h"

int main(int argc, char** argv) {
  // Output to a pipe whose reader has gone (`| head -1`) ends the program
  // quietly with SIGPIPE (status 141), as other Unix filters end, even when
  // the parent left the signal ignored. A write past the file-size limit is
  // an error the program reports, not a signal that ends it. Closed
  // standard streams are opened onto /dev/null, and SIGINT, SIGTERM and
  // SIGHUP remove a results file's temporary before they end the program
  // (llegir_fitxer/neteja.h).
  std::signal(SIGPIPE, SIG_DFL);
  llegir_fitxer::prepara_proces();
  // On a terminal every line shows as it is made; into a file or a pipe the
  // output goes in large blocks.
  trameliquorvand::prepara_sortida_estandard();
  const auto opcions = trameliquorvand::analitza_opcions(
      std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (const auto* error = std::get_if<std::string>(&opcions)) {
    std::cerr << trameliquorvand::kNomPrograma << ": " << *error << '\n';
    return trameliquorvand::kEstatOpcioDolenta;
  }
  const auto llavor = std::get<trameliquorvand::opcions_programa>(opcions).llavor;
  llegir_fitxer::sistema_disc fitxers(".");
  const trameliquorvand::entorn env{
      .entrada = std::cin,
      .sortida = std::cout,
      .errors = std::cerr,
      .llavor = llavor ? *llavor : aleatori::llavor_de_hora(trameliquorvand::hora_del_dia()),
      .fitxers = fitxers,
  };
  return trameliquorvand::executar(env);
}
